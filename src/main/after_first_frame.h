#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Runs work once, after widget has painted its first frame and after what that frame's handling
// queued for the next turn of the event loop, so start-up
// work that needs no screen (the launch update check brings up TLS and a host lookup) never delays
// what the operator sees. A widget that is never painted (a window kept hidden) gets the work after
// fallback. Nothing runs once widget is gone.
void runAfterFirstFrame(QWidget* widget, std::function<void()> work,
                        std::chrono::milliseconds fallback = std::chrono::seconds(2));
