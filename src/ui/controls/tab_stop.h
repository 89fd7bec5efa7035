#pragma once

class QWidget;

// The first control inside root that Tab reaches, in focus-chain order: shown, enabled, taking Tab
// and handing its focus to no proxy; skip is passed over. Null when there is none.
QWidget* firstTabStopIn(QWidget* root, const QWidget* skip = nullptr);
