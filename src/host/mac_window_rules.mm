#include "host/mac_window_rules.h"

#import <AppKit/AppKit.h>

#include <QWidget>

void applyMacWindowRules(QWidget* window) {
  NSView* view = reinterpret_cast<NSView*>(window->winId());
  NSWindow* nsWindow = [view window];
  if (!nsWindow) return;
  nsWindow.tabbingMode = NSWindowTabbingModeDisallowed;
  nsWindow.restorable = NO;
}
