#pragma once
// What the monitoring engine tells the status screen. The engine never
// draws: it names the panels to create, the texts of their lines, the
// hotkey animations and the clock text, and asks what a click hit. The
// status screen implements this with the toolkit's buttons; tests record
// the calls.
//
// Panels are created in the order of the enum (each only when its feature
// is on), numbered from 1 among those created. A call naming a panel that
// was not created is never made by the engine.

#include <string>

#include "platform/input.h"

namespace tv::monitor {

enum class Panel : int {
  kWakeUp = 1,              // "W|  Wake Up Status  / / / ", row 7, column 5
  kNotify = 2,              // "N|  Notify  Status  / / / ", row 7, column 55
  kAnswerBeepHangup = 3,    // "H\Answer Beep Hangup|Status/ / ", row 15, column 5
  kConfigurationAbort = 4,  // " \Configuration Abort|Status/ / ", row 15, column 30
  kAbort = 5,               // "A|   Abort Status   / / / ", row 15, column 55
  kForwarding = 6,          // "F|    Forwarding    |Status/ / ", row 7, column 30
  kPrivate = 7,             // "P|P                 / / / ", row 7, column 30
};

// Hotkey codes a click can stand for (Alt + the panel's letter; 272 = Alt-Q
// for a click on the title row).
inline constexpr int kCodeAltA = 286;
inline constexpr int kCodeAltF = 289;
inline constexpr int kCodeAltH = 291;
inline constexpr int kCodeAltM = kKeyAltM;
inline constexpr int kCodeAltN = 305;
inline constexpr int kCodeAltP = 281;
inline constexpr int kCodeAltQ = kKeyAltQ;
inline constexpr int kCodeAltW = 273;

// The notices of ShowNotice.
inline std::string PortLostNotice(int port) {
  return "COM " + std::to_string(port) + " lost - reopening every 2 s - Alt-Q or Alt-M gives up";
}
inline constexpr const char* kLogDiskFullNotice = "Disk full - calls are not being logged";
inline constexpr const char* kHistoryFailedNotice = "Call history cannot be written - see the journal";

class StatusPanels {
 public:
  virtual ~StatusPanels() = default;

  // Monitoring starts: forget the panels of an earlier run. The screen frame
  // (title, "Alt?") is already drawn by the caller of RunMonitor.
  virtual void ClearPanels() = 0;
  // Adds the panel at its place with its label (see the enum).
  virtual void AddPanel(Panel panel) = 0;
  // Inner line 1-4, centred, cut to the panel width - 2; the old text of
  // the line is overwritten, not cleared first.
  virtual void SetPanelLine(Panel panel, int line, const std::string& text) = 0;
  // Alt-A: sunken frame and click, 0.05 s, raised frame and second click.
  virtual void PressAndRelease(Panel panel) = 0;
  // The other hotkeys: sunken frame and first click; it stays sunken.
  virtual void PressDown(Panel panel) = 0;
  // Every scheduler pass: the filled clock box at row 2, column 71 (3 x 8)
  // with the text at row 3, column 72, e.g. "p 2:05".
  virtual void ShowClock(const std::string& text) = 0;
  // A left click at the cell (rows and columns from 1): the hotkey code the
  // click stands for, 0 for none. A cell in the screen's normal colours is
  // nothing; a panel with a hotkey gives its code after its 0.25 s flash
  // (mouse pointer hidden meanwhile); row 3 gives kCodeAltQ.
  virtual int CodeAtCell(int row, int column) = 0;
  // Screen blanker: the engine decides when (180 s without input). Blank
  // saves the 80 x 25 cells and clears the screen black on black; Restore
  // puts back the colours and the saved cells.
  virtual void BlankScreen() = 0;
  virtual void RestoreScreen() = 0;
  // A line about the run itself (the log disk is full, the port is lost),
  // centred on row 22 until another replaces it; "" clears it.
  virtual void ShowNotice(const std::string& /*text*/) {}
};

}  // namespace tv::monitor
