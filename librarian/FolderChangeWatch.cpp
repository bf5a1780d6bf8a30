/*
 * Reports which entries of watched folders changed, using one inotify descriptor opened
 * non-blocking in the constructor and closed in the destructor. watchFolder adds a watch only for
 * folders on file systems listed as local and returns -1 otherwise, so the caller scans such a
 * folder in full. takeChanges drains every pending event without waiting and turns each into a
 * Change: lost events become `anything`, loss of a folder's watch becomes `folderItself`, and a
 * named entry becomes `entry`. On other platforms watchFolder always returns -1 and takeChanges
 * returns nothing.
 */
#include "librarian/FolderChangeWatch.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <sys/inotify.h>
 #include <sys/vfs.h>
 #include <unistd.h>

namespace
{
    /** File systems whose every change passes through this machine's kernel,
        so that inotify hears of it. */
    bool isLocalFileSystem (const std::string& path)
    {
        // If statfs fails (missing path, no permission), the folder counts as not local, so it is
        // never watched and is always scanned.
        struct statfs fs {};
        if (::statfs (path.c_str(), &fs) != 0)
            return false;

        // The cast lets constants with the top bit set, such as 0x9123683E, compare equal whether
        // f_type is signed or not.
        switch ((unsigned long) fs.f_type)
        {
            case 0xEF53UL:       // ext2, ext3, ext4
            case 0x58465342UL:   // xfs
            case 0x9123683EUL:   // btrfs
            case 0x01021994UL:   // tmpfs
            case 0xF2F52010UL:   // f2fs
            case 0x2FC12FC1UL:   // zfs
            case 0x794C7630UL:   // overlay
            case 0x3153464AUL:   // jfs
            case 0x52654973UL:   // reiserfs
                return true;
            default:
                return false;    // nfs, smb, fuse, ...: changes may come from elsewhere
        }
    }

    // IN_ONLYDIR makes adding a watch fail for a path that is not a directory, and IN_ATTRIB also
    // reports touched entries.
    constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB
                                     | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

// Non-blocking lets takeChanges read until EAGAIN instead of waiting; if init fails, handle stays
// negative and every method does nothing.
FolderChangeWatch::FolderChangeWatch()
    : handle (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderChangeWatch::~FolderChangeWatch()
{
    if (handle >= 0)
        ::close (handle);
}

int FolderChangeWatch::watchFolder (const std::string& path)
{
    if (handle < 0 || ! isLocalFileSystem (path))
        return -1;

    // inotify returns the same watch descriptor for the same inode, so one folder reached by two
    // paths gets one id; the call returns -1 on failure.
    return ::inotify_add_watch (handle, path.c_str(), watchedEvents);
}

void FolderChangeWatch::unwatch (int id)
{
    if (handle >= 0 && id >= 0)
        ::inotify_rm_watch (handle, id);
}

std::vector<FolderChangeWatch::Change> FolderChangeWatch::takeChanges()
{
    std::vector<Change> changes;
    if (handle < 0)
        return changes;

    // The alignment makes the cast to inotify_event valid; a full buffer is read again until
    // nothing is left.
    alignas (struct inotify_event) char buffer[16384];
    for (;;)
    {
        const auto got = ::read (handle, buffer, sizeof (buffer));
        // A read cut short by a signal is retried rather than ending the drain early.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;   // EAGAIN: nothing more

        for (ssize_t offset = 0; offset < got;)
        {
            const auto* event = reinterpret_cast<const struct inotify_event*> (buffer + offset);
            // Each record is the header plus `len` bytes of padded name; with a 16-byte header and
            // len 16, the next event starts 32 bytes on.
            offset += (ssize_t) (sizeof (struct inotify_event) + event->len);

            Change change;
            change.id = event->wd;

            // Overflow is checked first, since it carries wd -1 and no name.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                change.kind = Change::Kind::anything;
            else if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0)
                change.kind = Change::Kind::folderItself;
            else if (event->len > 0)
                change.name = event->name;   // NUL-padded
            else
                continue;

            changes.push_back (std::move (change));
        }
    }

    return changes;
}

#else

FolderChangeWatch::FolderChangeWatch() = default;
FolderChangeWatch::~FolderChangeWatch() = default;
int FolderChangeWatch::watchFolder (const std::string&)        { return -1; }
void FolderChangeWatch::unwatch (int)                          {}
std::vector<FolderChangeWatch::Change> FolderChangeWatch::takeChanges()   { return {}; }

#endif
