#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/** Holds the calling thread to the permission bits of the files it uses, as
    their owner is held, for the life of the object: root's capabilities to
    override them are taken out of the thread's effective set (capabilities
    belong to each thread), so a folder without write permission refuses
    root too. Other threads keep theirs. */
class ScopedOwnerPermissions
{
public:
    ScopedOwnerPermissions()
    {
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct held[2] = { saved[0], saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            held[capability / 32].effective &= ~(1u << (capability % 32));
        changed = ::syscall (SYS_capset, &header, held) == 0;
    }

    ~ScopedOwnerPermissions()
    {
        if (changed)
            ::syscall (SYS_capset, &header, saved);
    }

    /** False when the thread can still write where the bits forbid it. */
    bool isHeld() const
    {
        __user_cap_header_struct h { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct now[2] {};
        return ::syscall (SYS_capget, &h, now) == 0
            && (now[CAP_DAC_OVERRIDE / 32].effective & (1u << (CAP_DAC_OVERRIDE % 32))) == 0;
    }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool changed = false;

    ScopedOwnerPermissions (const ScopedOwnerPermissions&) = delete;
    ScopedOwnerPermissions& operator= (const ScopedOwnerPermissions&) = delete;
};
