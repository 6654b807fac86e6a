#pragma once
// Files the driver opens for itself: every descriptor close-on-exec, so that a program the caller
// starts (posix_spawn, system(), popen()) holds none of them, and every write made with write(2)
// from the driver's own memory, so that no C library buffer holds text a child's exit() would
// write into the file a second time.
#include <optional>
#include <string>
#include <string_view>

namespace ownfiles {

// A file opened for writing, created with mode 0666 less the umask: `append` writes at its end,
// else it is truncated. -1 with errno set when it cannot be opened.
int openForWriting(const std::string& path, bool append);

// Writes all of `text`, going on after a write cut short by a signal, or none of it: when the
// system refuses the rest (a full disk, the file's size limit), the part already written is cut off
// again, so that the file ends where it ended before. False then, with errno the refusal's.
bool writeAll(int fd, std::string_view text);

// What a file lost to refused writes, for the note written where the loss is: "3 records lost (No
// space left on device)", with the unit's name and the refusal's errno.
std::string lossText(long count, std::string_view unit, int error);

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> readAll(const std::string& path);

} // namespace ownfiles
