#pragma once
// A small driver on the framework: two repeated-capability classes, hooks that log their calls
// in order and fail on request, and a live-object count that shows leaks.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/tree/CRepCap.h"

namespace fwtest {

using namespace framework;

inline std::atomic<int> liveNodes{0};

// Reference counting as the concrete COM classes do it: the last Release runs FinalRelease.
template <typename Base> class Counted : public Base {
public:
    Counted() { ++liveNodes; }
    ~Counted() override { --liveNodes; }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        std::uint32_t left = --refs_;
        if (left == 0) {
            this->FinalRelease();
            delete this;
        }
        return left;
    }
    std::uint32_t Refs() const { return refs_; }

private:
    std::atomic<std::uint32_t> refs_{0};
};

class TestDriver;

class TestChannel : public Counted<CRepCap> {
public:
    explicit TestChannel(std::string cls) : cls_(std::move(cls)) {}
    HRESULT OnInitialize() override;
    HRESULT OnClose() override;
    CErrorReporter* GetErrorReporter() override;
    std::string GetClassName() override { return cls_; }
    const RepCapTableEntry* const* GetRepCapTable() override {
        static const RepCapTableEntry* const empty[] = {nullptr};
        return empty;
    }

private:
    std::string cls_;
};

class TestDriver : public Counted<CDriver> {
public:
    TestDriver();

    HRESULT OnFinalConstruct() override { return log("FinalConstruct"); }
    void OnFinalRelease() override { log("FinalRelease"); }
    HRESULT OnInitialize() override { return log("OnInitialize"); }
    HRESULT OnClose() override { return log("OnClose"); }
    HRESULT InitializeIO() override { return log("InitializeIO"); }
    HRESULT IdentifyInstrument() override { return log("IdentifyInstrument"); }
    HRESULT CloseIO() override { return log("CloseIO"); }
    HRESULT ClearInstrumentStatus() override { return log("ClearInstrumentStatus"); }
    HRESULT ResetThroughInterface() override { return log("Reset"); }
    CErrorReporter* GetErrorReporter() override { return reporter; }
    std::string GetClassName() override { return "TestDriver"; }
    const RepCapTableEntry* const* GetRepCapTable() override;
    HRESULT GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& out) override;
    bool InstrumentSupported() override { return supported; }
    HRESULT CreateConfigStore(std::shared_ptr<IIviConfigStore>& out) override {
        out = store;
        return store ? S_OK : static_cast<HRESULT>(0x80040154u);
    }

    // Logs the step and returns the failure set for it, if any.
    HRESULT log(const std::string& step) {
        calls.push_back(step);
        auto it = failAt.find(step);
        return it == failAt.end() ? S_OK : it->second;
    }

    std::vector<std::string> calls;
    std::map<std::string, HRESULT> failAt;
    std::map<std::string, std::vector<std::string>> names; // dynamic names by class
    std::set<std::string> failNamesOf;                     // classes whose name query fails
    bool supported = true;
    bool failCreate = false;
    CErrorReporter* reporter = nullptr;
    std::shared_ptr<IIviConfigStore> store;
};

// Creates a driver the way the class factory does: referenced once, final construction run.
TestDriver* CreateTestDriver();

} // namespace fwtest
