#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// File modes binding as they bind any user, in a suite run by root too: root reads and writes past a file's modes
// by its rights to override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), which these set aside. Run by
// any other user, they change nothing.
class OwnRightsOnly {
public:
    // For this thread while the object lives (the rights are each thread's own).
    OwnRightsOnly()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~overriding();
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~OwnRightsOnly()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    OwnRightsOnly(const OwnRightsOnly&) = delete;
    OwnRightsOnly& operator=(const OwnRightsOnly&) = delete;

    // For good, in a child about to start a program: a program root starts is given back every right its bounding
    // set and inherited set hold, so they are taken from both.
    static void forGood()
    {
        for (int right : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            ::prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct rights[2] {};
        if (::syscall(SYS_capget, &header, rights) != 0)
            return;
        rights[0].effective &= ~overriding();
        rights[0].permitted &= ~overriding();
        rights[0].inheritable &= ~overriding();
        ::syscall(SYS_capset, &header, rights);
    }

private:
    static constexpr unsigned overriding()
    {
        return (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    }

    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered { false };
};

}
