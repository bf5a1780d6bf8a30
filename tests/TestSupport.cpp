#include "tests/TestSupport.h"
#include "model/DataLocations.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

ScopedTestHome::ScopedTestHome()
{
    previousHome = juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("sorvanta-home-" + juce::String ((int) ::getpid()), {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        previousRuntime = juce::String::fromUTF8 (runtime);
    const auto runtime = home.getChildFile ("runtime");
    ::mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
}

ScopedTestHome::~ScopedTestHome()
{
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    if (previousRuntime.has_value())
        ::setenv ("XDG_RUNTIME_DIR", previousRuntime->toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
    home.deleteRecursively();
}

juce::File ScopedTestHome::getDataFolder() const
{
    return home.getChildFile (".config/Zelk Music Inc./Sorvanta");
}

AlertRecorder::AlertRecorder()     { previous = Alerts::setHandler (this); }
AlertRecorder::~AlertRecorder()    { Alerts::setHandler (previous); }

void AlertRecorder::showAlert (const juce::String& title, const juce::String& message)
{
    std::lock_guard<std::mutex> guard (lock);
    alerts.push_back ({ title, message });
}

std::vector<AlertRecorder::Alert> AlertRecorder::getAlerts() const
{
    std::lock_guard<std::mutex> guard (lock);
    return alerts;
}

juce::MemoryBlock bytesFromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    for (const auto& token : juce::StringArray::fromTokens (hex, " ", {}))
    {
        if (token.isEmpty())
            continue;
        const auto b = (juce::uint8) token.getHexValue32();
        block.append (&b, 1);
    }
    return block;
}

juce::String hexFromBytes (const void* data, size_t size)
{
    return juce::String::toHexString (data, (int) size, 1).toUpperCase();
}
