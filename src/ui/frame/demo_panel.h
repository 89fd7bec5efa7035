#pragma once

class QWidget;

// What the screens show while the program runs on the demo backend. The root hands one to every
// screen through AppContext, null with the live service; screens ask it instead of looking at the
// backend. Every call makes a new widget that the caller owns.
class DemoPanel {
 public:
  virtual ~DemoPanel() = default;

  // The amber strip above the sign-in screen and the shell.
  virtual QWidget* createBanner() = 0;
  // The card under the sign-in form: who can sign in to the demo, and how.
  virtual QWidget* createIdentities() = 0;
  // The settings' group that steers the simulation; it follows the demo store by itself.
  virtual QWidget* createControls() = 0;
};
