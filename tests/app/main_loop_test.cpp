// The lifecycle's order and the main loop's pass logic, over the windowless
// display backend, with the link, the settings file, the artwork, the renderer
// and the pause replaced by recorders.
#include "app/gauge_app.h"
#include "app/instrument_state.h"
#include "app/pause.h"
#include "display/gauge_window.h"
#include "display/headless/gauge_window_headless.h"
#include "gauge/gauge_artwork.h"
#include "gauge/gauge_renderer.h"
#include "settings/settings.h"
#include "simlink/link_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// --- recorders standing in for the other modules -------------------------
namespace {
std::vector<std::string> calls;
// loadGaugeArtwork runs only once the window is open (a window failure skips it), so this hook is
// where a test first queues window events or changes fields.
std::function<void()> onArtwork; // runs inside loadGaugeArtwork
std::function<void()> onPause;   // runs inside each pause
} // namespace

Settings settings;
GaugeArtwork gaugeArtwork;
float locScale = 0.0f;
float gsScale = 0.0f;

void loadSettings() {
    calls.push_back("loadSettings");
}
void saveSettings() {
    calls.push_back("saveSettings");
}
void startLinkThreads() {
    calls.push_back("startLinkThreads");
}
void supervisePoller() {
    calls.push_back("supervisePoller");
}
void loadGaugeArtwork() {
    calls.push_back("loadGaugeArtwork");
    if (onArtwork) {
        onArtwork();
    }
}
void setNeedleScales() {
    calls.push_back("setNeedleScales");
}
// It still presents, so each recorded draw also goes through the headless backend's frame path.
void drawGauge() {
    calls.push_back("drawGauge");
    presentFrame();
}
// The recorded text carries the length, so order tests see "pause 10"; each pass ends in a pause,
// so onPause can count passes or act between them.
void pauseMilliseconds(uint32_t ms) {
    calls.push_back("pause " + std::to_string(ms));
    if (onPause) {
        onPause();
    }
}

namespace {

struct LifecycleTest : ::testing::Test {
    // The recorders, hooks, settings and instrument state are globals shared by all tests, so each
    // is reset before a test runs.
    void SetUp() override {
        calls.clear();
        onArtwork = nullptr;
        onPause = nullptr;
        settings = Settings{};
        resetInstrumentState();
        // No open fails unless a test asks: the first flag fails the window, the second the
        // surface.
        headlessFailNextOpen(false, false);
    }
    // Counts exact matches only: "pause" matches no "pause 10".
    static size_t count(const std::string& name) {
        size_t n = 0;
        for (const std::string& c : calls) {
            n += c == name;
        }
        return n;
    }
    static std::vector<std::string> passCalls(size_t from) {
        return std::vector<std::string>(calls.begin() + static_cast<long>(from), calls.end());
    }
};

// The close queued during the artwork load is taken in the first pass, which still supervises the
// poller and pauses; with no field changed since the first frame, it draws nothing.
TEST_F(LifecycleTest, StartupRunsInOrderAndCloseEndsAfterAFullPass) {
    onArtwork = [] { headlessQueueEvent(WindowEventClose); };
    ASSERT_TRUE(runGaugeApp());
    const std::vector<std::string> expected = {"startLinkThreads", "loadSettings",
                                               "loadGaugeArtwork", "setNeedleScales", "drawGauge",
                                               // the one pass, whose event is the close event
                                               "supervisePoller", "pause 10",
                                               // shutdown
                                               "saveSettings"};
    EXPECT_EQ(calls, expected);
}

// With no move event, saving writes back the position that was loaded.
TEST_F(LifecycleTest, WindowOpensAtTheStoredPosition) {
    settings.windowX = -900;
    settings.windowY = 40;
    onArtwork = [] { headlessQueueEvent(WindowEventClose); };
    ASSERT_TRUE(runGaugeApp());
    EXPECT_EQ(settings.windowX, -900) << "not moved: the loaded position is saved back";
    EXPECT_EQ(settings.windowY, 40);
}

// The two moves merge into one, so the passes are move then close, and the move pass takes the
// window's new position into settings.
TEST_F(LifecycleTest, MoveThenCloseBeforeAPollGiveMoveThenClose) {
    onArtwork = [] {
        headlessSetWindowPosition(120, -40);
        headlessQueueEvent(WindowEventMove);
        headlessQueueEvent(WindowEventMove); // a second move before the poll: one event
        headlessQueueEvent(WindowEventClose);
    };
    int passes = 0;
    onPause = [&passes] { ++passes; };
    ASSERT_TRUE(runGaugeApp());
    EXPECT_EQ(passes, 2) << "the move pass, then the close pass";
    EXPECT_EQ(settings.windowX, 120);
    EXPECT_EQ(settings.windowY, -40);
    EXPECT_EQ(calls.back(), "saveSettings");
}

// A changed field and a close in the same pass: the pass still draws and pauses before the loop
// ends and saves.
TEST_F(LifecycleTest, CloseAndChangeInTheSamePassDrawThenPauseThenEnd) {
    onArtwork = [] {
        storeField(instrumentState.locNeedle, 64);
        headlessQueueEvent(WindowEventClose);
    };
    ASSERT_TRUE(runGaugeApp());
    const std::vector<std::string> tail = {"supervisePoller", "drawGauge", "pause 10",
                                           "saveSettings"};
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(passCalls(calls.size() - tail.size()), tail);
}

// Passes are counted by their pauses: the field set in the second pause makes the next pass draw,
// and the close queued in the fifth ends the sixth, giving the startup frame plus one.
TEST_F(LifecycleTest, AFrameOnlyWhenAFieldChanged) {
    int passes = 0;
    onPause = [&passes] {
        ++passes;
        if (passes == 2) {
            storeField(instrumentState.connected, 1); // link opens between passes
        }
        if (passes == 5) {
            headlessQueueEvent(WindowEventClose);
        }
    };
    onArtwork = [] {};
    ASSERT_TRUE(runGaugeApp());
    EXPECT_EQ(passes, 6);
    EXPECT_EQ(count("drawGauge"), 2u) << "the first frame and the one after the link opened";
}

// The link starts before the window, so a surface failure leaves it started, shows the message and
// returns false without drawing or saving.
TEST_F(LifecycleTest, SurfaceFailureShowsTheMessageAndSavesNothing) {
    headlessFailNextOpen(false, true);
    EXPECT_FALSE(runGaugeApp());
    EXPECT_STREQ(headlessLastMessageCaption(), "Erreur");
    // The literal is split after \xE9 because the following c is a hex digit and would otherwise
    // join the escape.
    EXPECT_STREQ(headlessLastMessageText(), "Impossible d'ouvrir un \xE9"
                                            "cran dans la fen\xEAtre!");
    EXPECT_EQ(count("saveSettings"), 0u);
    EXPECT_EQ(count("drawGauge"), 0u);
    EXPECT_EQ(count("startLinkThreads"), 1u) << "the link was started before the window";
}

TEST_F(LifecycleTest, WindowFailureEndsTheSameWay) {
    // A window failure ends before the artwork is loaded.
    headlessFailNextOpen(true, false);
    EXPECT_FALSE(runGaugeApp());
    EXPECT_STREQ(headlessLastMessageCaption(), "Erreur");
    EXPECT_EQ(count("saveSettings"), 0u);
    EXPECT_EQ(count("loadGaugeArtwork"), 0u);
}

TEST(LifecycleText, TitleIsTheNameDirectlyFollowedByTheVersion) {
    EXPECT_STREQ(WindowTitle, "VOR Tavrin - 1.01");
    EXPECT_EQ(std::string(WindowTitle), std::string("VOR Tavrin - ") + VersionText);
    // é and ê as single Windows-1252 bytes.
    EXPECT_EQ(std::string(FailureText).size(), 45u);
}

} // namespace
