#pragma once
// The file of an XML trace, which the sinks of several driver objects, in one process or in several,
// may write under one name: the first to open it begins it anew and the others join it as it stands,
// each writes its records whole at the file's end, the head goes with the first text any of them
// writes, and the last to close writes the root's end, so that the file is one document once every
// writer has closed. A record the disk has no room for is left out whole and counted in a comment
// that comes before this writer's next text the file takes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace framework {

class TraceFile {
public:
    static constexpr const char* kRoot = "TraceRecords";

    TraceFile() = default;
    // A file still open closes without the root's end.
    ~TraceFile() { close(false); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // `prolog`: the declaration and any stylesheet instruction, each line ended, which with the
    // root's start tag make the head of a file nobody has written to yet. False with errno set when
    // the file cannot be opened; nothing changes then.
    bool open(const std::string& path, std::string prolog);
    bool isOpen() const { return fd_ >= 0; }
    // Writes one top-level record, whole or not at all.
    void writeRecord(const std::string& record);
    // Gives the file up, ending it with the root's end tag when `end` is set and no other writer
    // holds it any more. In a child of fork() this closes the child's descriptor only: the hold on
    // the file is its parent's, whose descriptor shares it.
    void close(bool end);
    // The file's size as it stands, written by every writer; nothing when it cannot be read.
    std::optional<std::int64_t> size() const;

private:
    // Writes `body` (records, comments, the root's end) after what the file holds, or with the head
    // before it when the file holds nothing yet.
    // `room`: the bytes the file must still have room for after the body, or the body is refused.
    bool put(const std::string& body, std::size_t room);
    std::string lossNote() const;

    int fd_ = -1;
    // forking::generation() of the process that opened the file, the only one that gives up the hold.
    std::uint32_t generation_ = 0;
    std::string head_; // empty once the file is known to hold a head
    // Records the disk had no room for since the last text written, and why.
    long lostRecords_ = 0;
    // Where the file's blocks are known to be kept to (ownfiles::writeAllKeeping).
    std::int64_t keptTo_ = 0;
    int lossError_ = 0;
};

} // namespace framework
