#pragma once
// Node address records: one card slot behind a TCP endpoint, named by an address text such as
// "10.0.0.8 7117 3" (host, port, slot) or "10.0.0.8 3" (host and slot on the default port).
// Records live in lists owned by the caller and move between lists when a client is created.
#include <cstddef>
#include <list>
#include <string>

class TarloNodeList;

struct TarloNode {
    static constexpr std::size_t kMaxAddress = 127;

    std::string address;
    int nodeIndex = -1; // the record's ordinal once a client was created from its list
    int status = 0;     // a TarloStatus, 0 = usable

private:
    friend TarloNode* tarloNewNode(TarloNodeList* list, const char* address);
    friend int tarloMoveNode(TarloNode* record, TarloNodeList* list);
    TarloNodeList* owner_ = nullptr;
    std::list<TarloNode>::iterator self_;
};

class TarloNodeList {
public:
    TarloNodeList() = default;
    TarloNodeList(const TarloNodeList&) = delete;
    TarloNodeList& operator=(const TarloNodeList&) = delete;

    using iterator = std::list<TarloNode>::iterator;
    iterator begin() { return nodes_.begin(); }
    iterator end() { return nodes_.end(); }
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    TarloNode& front() { return nodes_.front(); }
    void clear() { nodes_.clear(); }

private:
    friend TarloNode* tarloNewNode(TarloNodeList* list, const char* address);
    friend int tarloMoveNode(TarloNode* record, TarloNodeList* list);
    std::list<TarloNode> nodes_;
};

// Appends a record (index -1, status 0); none for a null list or address, or an address of 128
// characters or more.
TarloNode* tarloNewNode(TarloNodeList* list, const char* address);
// Moves a record to the end of another list; 0, or TARLO_BAD_HANDLE for a null record or list.
int tarloMoveNode(TarloNode* record, TarloNodeList* list);
