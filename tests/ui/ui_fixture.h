// Shared test helpers: a recording control callback and a fresh test mode per test.
#pragma once

#include "ui/testing.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <vector>

// Holds one callback invocation, with every argument the callback received.
struct CallRecord {
    int panel, control, event;
    void* data;
    int e1, e2;
};

// A function-local static shared by all tests in the process. SetUp clears it so each test sees
// only its own calls.
inline std::vector<CallRecord>& calls() {
    static std::vector<CallRecord> v;
    return v;
}

// Appends the call to calls() and returns 0.
inline int recordingCallback(int panel, int control, int event, void* data, int e1, int e2) {
    calls().push_back({panel, control, event, data, e1, e2});
    return 0;
}

class UiTest : public ::testing::Test {
protected:
    // Every test starts in test mode, with the monitor size at 0 by 0 and a resolution adjustment
    // of 0, so settings from an earlier test do not carry over.
    void SetUp() override {
        tqui::test::SetTestMode(true);
        tqui::test::SetMonitorSize(0, 0);
        SetResolutionAdjustment(0);
        calls().clear();
    }
    void TearDown() override {
        // Only panels made through panel() with no parent are recorded and discarded here.
        for (int p : panels_) DiscardPanel(p);
        ProcessSystemEvents();
    }
    int panel(int parent = 0, const char* title = "T", int top = 10, int left = 10,
              int height = 300, int width = 400) {
        int p = NewPanel(parent, title, top, left, height, width);
        if (parent == 0) panels_.push_back(p);
        return p;
    }
    std::vector<int> panels_;
};
