#include "platform/Registry.h"

#include "platform/FolderTurn.h"
#include "platform/ForkGuard.h"
#include "platform/HResult.h"
#include "platform/OwnFiles.h"
#include "platform/RegistryTree.h"
#include "platform/ThreadCancellation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

enum class RegistryRoot { Machine, User, Classes };

struct RegistryKeyHandle {
    RegistryRoot root;
    std::vector<std::string> path; // below the root, as the caller spelled it
    REGSAM access;
    bool predefined;
};

namespace {
RegistryKeyHandle classesRoot{RegistryRoot::Classes, {}, KEY_ALL_ACCESS, true};
RegistryKeyHandle currentUser{RegistryRoot::User, {}, KEY_ALL_ACCESS, true};
RegistryKeyHandle localMachine{RegistryRoot::Machine, {}, KEY_ALL_ACCESS, true};

const std::vector<std::string> kClassesPrefix{"Software", "Classes"};

std::vector<std::string> split(const char* subKey) {
    std::vector<std::string> parts;
    if (subKey == nullptr) return parts;
    std::string part;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

std::vector<std::string> joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_ino, st.st_size, st.st_mtim};
}

struct Hive {
    const char* fileName;
    RegistryNode root;
    FileStamp loaded;
    bool unreadable = false; // a file we could not read is never overwritten
    bool dirty = false;
};

// The folder's file lock for one registry call, given back on every way out.
class FolderLock {
public:
    FolderLock(int fd, bool exclusive)
        : fd_(fd), held_(fd >= 0 && ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0) {}
    ~FolderLock() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_;
};

// The whole text of a file. It is closed before the return, not in a destructor: closing is a
// point where a cancellation may act, and acting in a destructor ends the process.
std::string fileText(const std::string& path) {
    return ownfiles::readAll(path).value_or(std::string());
}

// The process's registry: both hives under one mutex, optionally kept in a folder. A call that ends
// early, by an exception or the unwinding of a cancelled thread, leaves the store as it was before
// the call, or forgets what it cannot vouch for, so that the next call reads the files again.
class Store {
public:
    Store() { forking::watchForks(); }

    // Runs one registry call: holds the process's turn at the folder and, with a folder, the
    // folder's file lock (shared for reads, exclusive for writes), and then the mutex, with the
    // hives refreshed from their files first.
    // A write runs to its end, with the temporary file it leaves renamed or removed.
    LSTATUS run(bool write, const std::function<LSTATUS()>& call) {
        if (runningAsOne) return call(); // the series this call is part of holds the locks already
        if (!write) return runLocked(false, call);
        return cancellation::held([&] { return runLocked(true, call); }, CancellationHold::Uninterrupted);
    }

    // Runs a series of calls as one write: under one hold of both locks, with the hives refreshed
    // before and saved after the whole series. Another process then sees all of it or none of it,
    // and none of its own calls comes between, deleting a key the series holds a handle to.
    LSTATUS runAsOne(const std::function<LSTATUS()>& calls) {
        if (runningAsOne) return calls();
        return run(true, [&] {
            runningAsOne = true;
            const struct SeriesEnd {
                ~SeriesEnd() { runningAsOne = false; }
            } end;
            return calls();
        });
    }

    void useFolder(const std::string& newFolder) {
        const registry::FolderTurn::Hold turn(folderTurn);
        std::lock_guard lock(mutex);
        useFolderLocked(newFolder);
    }

    RegistryNode& hive(RegistryRoot root) { return root == RegistryRoot::User ? user.root : machine.root; }
    void touch(RegistryRoot root) { (root == RegistryRoot::User ? user : machine).dirty = true; }
    bool writable(RegistryRoot root) const {
        return !(root == RegistryRoot::User ? user : machine).unreadable;
    }

private:
    // Forgets, on every way out, the changes of a write that its files do not hold.
    class UnsavedChanges {
    public:
        explicit UnsavedChanges(Store& store) : store_(store) {}
        ~UnsavedChanges() {
            for (Hive* hive : {&store_.machine, &store_.user}) {
                if (hive->dirty) forget(*hive);
            }
        }
        UnsavedChanges(const UnsavedChanges&) = delete;
        UnsavedChanges& operator=(const UnsavedChanges&) = delete;

    private:
        Store& store_;
    };

    // The folder and its lock file change only in a thread's turn: the descriptor stays the one
    // taken while the file lock is waited for outside the mutex.
    LSTATUS runLocked(bool write, const std::function<LSTATUS()>& call) {
        const registry::FolderTurn::Hold turn(folderTurn);
        int lockDescriptor = -1;
        {
            std::lock_guard lock(mutex);
            if (!configured) {
                const char* folder = std::getenv("ZELTO_REGISTRY_DIR");
                useFolderLocked(folder != nullptr ? folder : "");
            }
            if (folder.empty()) return call();
            if (lockFile.owner != ::getpid()) ownLockFile();
            lockDescriptor = lockFile.fd;
        }
        const FolderLock fileLock(lockDescriptor, write);
        if (!fileLock.held()) return ERROR_ACCESS_DENIED;
        std::lock_guard lock(mutex);
        refresh(machine);
        refresh(user);
        const UnsavedChanges unsaved(*this);
        LSTATUS status = call();
        if (write) {
            for (Hive* hive : {&machine, &user}) {
                if (!hive->dirty) continue;
                if (save(*hive)) {
                    hive->dirty = false;
                } else if (status == ERROR_SUCCESS) {
                    status = ERROR_CANTWRITE;
                }
            }
        }
        return status;
    }

    // Nothing of the old folder is dropped until the new one is ready: a lock file's open that ends
    // early leaves the store unconfigured, to be configured again by the next call.
    void useFolderLocked(const std::string& newFolder) {
        std::string chosen = newFolder;
        LockFile newLock;
        if (!chosen.empty()) {
            ::mkdir(chosen.c_str(), 0755);
            newLock = openLockFile(chosen);
        }
        const LockFile oldLock = std::exchange(lockFile, newLock);
        folder.swap(chosen);
        for (Hive* hive : {&machine, &user})
            forget(*hive);
        configured = true;
        oldLock.close();
    }

    // flock() locks belong to the open file description, and a forked child shares its parent's
    // through the descriptor it inherits: on it the child's lock would not exclude the parent and
    // its unlock would give up the parent's lock. So each process opens the lock file for itself;
    // closing the inherited descriptor leaves the parent's lock alone.
    void ownLockFile() { std::exchange(lockFile, openLockFile(folder)).close(); }

    // The folder's lock file as one process opened it. A child inherits the record with its parent's
    // descriptor number, which the child may have closed and given to a file of its own meanwhile (as
    // daemons and spawn helpers do): so a descriptor another process opened is closed only while it
    // still names that same lock file, as we opened it (close-on-exec).
    struct LockFile {
        int fd = -1;
        pid_t owner = 0;
        dev_t device = 0;
        ino_t inode = 0;

        void close() const {
            if (fd < 0) return;
            if (owner != ::getpid() && !stillNamesIt()) return;
            ::close(fd);
        }

        bool stillNamesIt() const {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != inode) return false;
            const int flags = ::fcntl(fd, F_GETFD);
            return flags >= 0 && (flags & FD_CLOEXEC) != 0;
        }
    };

    static LockFile openLockFile(const std::string& inFolder) {
        LockFile opened{::open((inFolder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644),
                        ::getpid()};
        struct stat st {};
        if (opened.fd >= 0 && ::fstat(opened.fd, &st) == 0) {
            opened.device = st.st_dev;
            opened.inode = st.st_ino;
        }
        return opened;
    }

    // Drops what the hive holds; the next refresh reads its file again.
    static void forget(Hive& hive) {
        hive.root = RegistryNode{};
        hive.loaded = {};
        hive.unreadable = false;
        hive.dirty = false;
    }

    std::string pathOf(const Hive& hive) const { return folder + "/" + hive.fileName; }

    // The file is read into a tree of its own, which the hive takes together with the file's stamp:
    // a read that ends early leaves the hive as it was, and the next call reads the file again.
    void refresh(Hive& hive) {
        const FileStamp now = stampOf(pathOf(hive));
        if (now == hive.loaded) return;
        RegistryNode root;
        bool unreadable = false;
        if (now.exists) {
            auto parsed = registryFromJson(fileText(pathOf(hive)));
            if (parsed) {
                root = std::move(*parsed);
            } else {
                unreadable = true;
            }
        }
        hive.root = std::move(root);
        hive.unreadable = unreadable;
        hive.loaded = now;
    }

    bool save(Hive& hive) {
        if (hive.unreadable) return false;
        const std::string target = pathOf(hive);
        const std::string temporary = target + ".tmp." + std::to_string(::getpid());
        const int out = ownfiles::openForWriting(temporary, false);
        bool written = out >= 0 && ownfiles::writeAll(out, registryToJson(hive.root));
        if (out >= 0 && ::close(out) != 0) written = false;
        if (!written) {
            ::unlink(temporary.c_str());
            return false;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        hive.loaded = stampOf(target);
        return true;
    }

    friend std::mutex& forking::registryStoreMutex();

    static thread_local bool runningAsOne; // this thread runs a series of calls as one

    // One thread of the process at a time uses the folder's lock file; it waits for its turn, and then
    // for the file lock, holding no mutex, so that a fork waits only for the steps under way here.
    registry::FolderTurn folderTurn;
    std::mutex mutex;
    bool configured = false;
    std::string folder;
    LockFile lockFile;
    Hive machine{"HKLM.json", {}, {}, false, false};
    Hive user{"HKCU.json", {}, {}, false, false};
};

thread_local bool Store::runningAsOne = false;

Store& store() {
    static Store instance;
    return instance;
}
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool storeMadeAtLoad = (store(), true);
} // namespace

std::mutex& forking::registryStoreMutex() {
    return store().mutex;
}

namespace {

// Where one key of a view lies in a hive.
struct Place {
    RegistryRoot hive;
    std::vector<std::string> path;
};

// The places a key of a handle's view may be, most significant first.
std::vector<Place> placesOf(RegistryRoot root, const std::vector<std::string>& path) {
    if (root != RegistryRoot::Classes) return {{root, path}};
    return {{RegistryRoot::User, joined(kClassesPrefix, path)},
            {RegistryRoot::Machine, joined(kClassesPrefix, path)}};
}

RegistryNode* findAt(const Place& place) {
    return store().hive(place.hive).find(place.path);
}

bool exists(RegistryRoot root, const std::vector<std::string>& path) {
    for (const Place& place : placesOf(root, path)) {
        if (findAt(place) != nullptr) return true;
    }
    return root == RegistryRoot::Classes && path.empty();
}

// The place a write through the view goes to: where the key is already, the user hive first;
// a new key of the classes view goes to the machine hive.
Place writePlace(RegistryRoot root, const std::vector<std::string>& path) {
    const auto places = placesOf(root, path);
    for (const Place& place : places) {
        if (findAt(place) != nullptr) return place;
    }
    return places.back();
}

RegistryNode& createAt(const Place& place, bool& created) {
    RegistryNode* node = &store().hive(place.hive);
    created = false;
    for (const std::string& part : place.path) {
        bool made = false;
        node = &node->childOrNew(part, made);
        created = created || made;
    }
    return *node;
}

bool validHandle(HKEY key) {
    return key != nullptr;
}

LSTATUS checkHandle(HKEY key) {
    if (!validHandle(key)) return ERROR_INVALID_HANDLE;
    if (!key->predefined && !exists(key->root, key->path)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

std::string nameOf(const char* name) {
    return name == nullptr ? std::string() : std::string(name);
}

LSTATUS copyOut(const std::string& text, char* buffer, DWORD* length) {
    if (length == nullptr) return ERROR_INVALID_PARAMETER;
    if (buffer == nullptr || *length < text.size() + 1) {
        *length = static_cast<DWORD>(text.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

LSTATUS copyData(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size) {
    if (type != nullptr) *type = value.type;
    if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (data == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Names of subkeys or values seen through a handle, ordered ignoring case; the first place wins.
template <class Member>
std::vector<std::string> namesOf(RegistryRoot root, const std::vector<std::string>& path, Member member) {
    std::map<std::string, std::string> names;
    for (const Place& place : placesOf(root, path)) {
        if (RegistryNode* node = findAt(place)) {
            for (const auto& [folded, entry] : node->*member) {
                if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, RegistryValue>) {
                    names.emplace(folded, entry.name);
                } else {
                    names.emplace(folded, entry->name);
                }
            }
        }
    }
    std::vector<std::string> out;
    for (auto& [folded, name] : names)
        out.push_back(name);
    return out;
}

const RegistryValue* findValue(RegistryRoot root, const std::vector<std::string>& path,
                               const std::string& name) {
    for (const Place& place : placesOf(root, path)) {
        if (RegistryNode* node = findAt(place)) {
            const auto it = node->values.find(registryFold(name));
            if (it != node->values.end()) return &it->second;
        }
    }
    return nullptr;
}

bool deleteKeyAt(const Place& place, bool wholeTree, LSTATUS& status) {
    if (place.path.empty()) return false;
    std::vector<std::string> parentPath(place.path.begin(), place.path.end() - 1);
    RegistryNode* parent = store().hive(place.hive).find(parentPath);
    if (parent == nullptr) return false;
    const auto it = parent->keys.find(registryFold(place.path.back()));
    if (it == parent->keys.end()) return false;
    if (!wholeTree && !it->second->keys.empty()) {
        status = ERROR_ACCESS_DENIED;
        return true;
    }
    if (!store().writable(place.hive)) {
        status = ERROR_CANTWRITE;
        return true;
    }
    parent->keys.erase(it);
    store().touch(place.hive);
    status = ERROR_SUCCESS;
    return true;
}
} // namespace

HKEY const HKEY_CLASSES_ROOT = &classesRoot;
HKEY const HKEY_CURRENT_USER = &currentUser;
HKEY const HKEY_LOCAL_MACHINE = &localMachine;

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return store().run(false, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        const auto path = joined(key->path, split(subKey));
        if (!exists(key->root, path)) return ERROR_FILE_NOT_FOUND;
        *result = new RegistryKeyHandle{key->root, path, access, false};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD /*reserved*/, char* /*keyClass*/,
                        DWORD /*options*/, REGSAM access, void* /*security*/, HKEY* result,
                        DWORD* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return store().run(true, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        const auto path = joined(key->path, split(subKey));
        const Place place = writePlace(key->root, path);
        bool created = false;
        if (findAt(place) == nullptr) {
            if (!(key->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            if (!store().writable(place.hive)) return ERROR_CANTWRITE;
            createAt(place, created);
            store().touch(place.hive);
        }
        if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = new RegistryKeyHandle{key->root, path, access, false};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key) {
    if (!validHandle(key)) return ERROR_INVALID_HANDLE;
    if (!key->predefined) delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                         DWORD* size) {
    return store().run(false, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const RegistryValue* value = findValue(key->root, key->path, nameOf(name));
        if (value == nullptr) return ERROR_FILE_NOT_FOUND;
        return copyData(*value, type, data, size);
    });
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD size) {
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    return store().run(true, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        const Place place = writePlace(key->root, key->path);
        if (!store().writable(place.hive)) return ERROR_CANTWRITE;
        bool created = false;
        RegistryNode& node = createAt(place, created);
        const std::string valueName = nameOf(name);
        auto& value = node.values[registryFold(valueName)];
        if (value.name.empty()) value.name = valueName;
        value.type = type;
        value.data.assign(data, data + size);
        store().touch(place.hive);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueA(HKEY key, const char* name) {
    return store().run(true, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        for (const Place& place : placesOf(key->root, key->path)) {
            RegistryNode* node = findAt(place);
            if (node == nullptr || node->values.erase(registryFold(nameOf(name))) == 0) continue;
            store().touch(place.hive);
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

namespace {
LSTATUS deleteKey(HKEY key, const char* subKey, bool wholeTree) {
    return store().run(true, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        const auto path = joined(key->path, split(subKey));
        if (wholeTree && split(subKey).empty()) {
            // Empties the key itself: its values and every subkey, in each place it lies.
            bool found = false;
            for (const Place& place : placesOf(key->root, path)) {
                if (RegistryNode* node = findAt(place)) {
                    if (!store().writable(place.hive)) return ERROR_CANTWRITE;
                    node->keys.clear();
                    node->values.clear();
                    store().touch(place.hive);
                    found = true;
                }
            }
            return found || key->predefined ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }
        if (!wholeTree && !(key->access & KEY_SET_VALUE) && !key->predefined) return ERROR_ACCESS_DENIED;
        LSTATUS status = ERROR_FILE_NOT_FOUND;
        for (const Place& place : placesOf(key->root, path)) {
            if (deleteKeyAt(place, wholeTree, status)) return status;
        }
        return status;
    });
}
} // namespace

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) {
    if (subKey == nullptr || split(subKey).empty()) return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, false);
}

LSTATUS RegDeleteTreeA(HKEY key, const char* subKey) {
    return deleteKey(key, subKey, true);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* /*reserved*/,
                      char* /*keyClass*/, DWORD* classLength, void* /*lastWriteTime*/) {
    if (classLength != nullptr) *classLength = 0;
    return store().run(false, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        const auto names = namesOf(key->root, key->path, &RegistryNode::keys);
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        return copyOut(names[index], name, nameLength);
    });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* /*reserved*/, DWORD* type,
                      BYTE* data, DWORD* size) {
    return store().run(false, [&]() -> LSTATUS {
        if (const LSTATUS status = checkHandle(key); status != ERROR_SUCCESS) return status;
        const auto names = namesOf(key->root, key->path, &RegistryNode::values);
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        const LSTATUS status = copyOut(names[index], name, nameLength);
        if (status != ERROR_SUCCESS) return status;
        return copyData(*findValue(key->root, key->path, names[index]), type, data, size);
    });
}

void registryUseFolder(const std::string& folder) {
    store().useFolder(folder);
}

LSTATUS registryRunAsOne(const std::function<LSTATUS()>& calls) {
    return store().runAsOne(calls);
}
