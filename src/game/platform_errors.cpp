// The words for a failed file operation's errno, the same on every system: the C libraries of Linux,
// the browser build and Windows give the same errno names (replace_file gives them on Windows too).
#include "game/platform.h"

#include <cerrno>
#include <cstring>

const char* file_error_words(int error) {
    switch (error) {
    case ENOSPC: return "no space left on the disk";
#ifdef EDQUOT // not on Windows, where a full quota is a full disk
    case EDQUOT: return "the disk quota is used up";
#endif
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "no permission to write in the folder";
    case ENOENT: return "the folder does not exist";
    case EIO: return "the disk reported an input/output error";
    case ENAMETOOLONG: return "the path is too long";
    case EISDIR: return "a folder stands where the file goes";
    case ENOTDIR: return "a file stands where a folder should be";
    default: return strerror(error);
    }
}
