#pragma once

/** The maker's web site: the target and tooltip of every page's link button. */
inline constexpr const char* makerWebSiteAddress = "https://www.zelk.example/";
