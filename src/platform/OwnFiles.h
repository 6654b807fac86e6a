#pragma once
// Files the driver opens for itself: every descriptor close-on-exec, so that a program the caller
// starts (posix_spawn, system(), popen()) holds none of them, and every write made with write(2)
// from the driver's own memory, so that no C library buffer holds text a child's exit() would
// write into the file a second time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ownfiles {

// A file opened for writing, created with mode 0666 less the umask; unless `append` it is truncated
// first. Every write goes to the file's end as the file stands then, so that several writers of one
// file (sessions, processes) never write over each other's text. -1 with errno set when it cannot be
// opened.
int openForWriting(const std::string& path, bool append);

// Writes all of `text` at the file's end, going on after a write cut short by a signal, or none of
// it: when the system refuses the rest (a full disk, the file's size limit), the part already
// written is cut off again, so that the file ends where it ended before. False then, with errno the
// refusal's. The write and its cut-back hold the file's write lock, which every writer of ours takes,
// so that with several writers the cut-back takes off this write's bytes and nothing another writer
// put after them. A file whose system keeps no locks is written without one.
bool writeAll(int fd, std::string_view text);

// writeAll, with `whenEmpty` written in place of `text` when the file holds nothing yet: the head a
// file shared by several writers needs once, from whichever of them writes first.
bool writeAll(int fd, std::string_view text, std::string_view whenEmpty);

// writeAll with `whenEmpty`, but only when the file can keep `room` bytes past the text as well:
// their blocks are given to the file first (past its end, which stays where the text ends), so that
// a text written later into that room (a note of what was lost, the end of a document) finds it on a
// full disk. False with errno the refusal's when the system has no blocks for both; on a file system
// that cannot keep blocks so, the text is written as writeAll writes it. `keptTo`, the caller's own,
// starting at 0: the offset up to which the file's blocks are known to be kept, so that a text that
// ends with its room before it asks the system nothing.
bool writeAllKeeping(int fd, std::string_view text, std::string_view whenEmpty, std::size_t room,
                     std::int64_t& keptTo);
// Frees the blocks kept past the file's end (writeAllKeeping), for the last writer of a file.
void giveBackRoom(int fd);

// A file that several writers (sessions, processes) hold open at once, each with a descriptor of its
// own: each holds a lock on it from its open to its close, and opens and last closes take their
// turns, so that an open tells whether another writer has the file and a close whether it was the
// last. Opens `path` as openForWriting does; when no other writer holds the file, what it held is
// replaced (it begins anew), otherwise it is joined as it stands and never emptied. -1 with errno set
// when it cannot be opened. On a file system that keeps no locks every open begins the file anew and
// every close is the last.
int openShared(const std::string& path);
// Gives up the writer's hold of the file: true when no other writer holds it any more, so that the
// caller is the last and may end it; no writer opens or leaves the file then until closeShared.
bool leaveShared(int fd);
// Closes a descriptor of openShared with every lock of its, held by a forked child's copy or not.
void closeShared(int fd);

// What a file lost to refused writes, for the note written where the loss is: "3 records lost (No
// space left on device)", with the unit's name and the refusal's errno.
std::string lossText(long count, std::string_view unit, int error);

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> readAll(const std::string& path);

} // namespace ownfiles
