#pragma once

class QWidget;

// macOS only: the window never joins a tab group and is not restored by the system at the next start.
void applyMacWindowRules(QWidget* window);
