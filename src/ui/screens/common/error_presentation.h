#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "ui/frame/app_context.h"

class QWidget;

// The one place where a failure becomes what the operator reads; screens never word an error
// themselves. The failure is an ApiException (the service refused, or could not be reached) or
// anything else (a fault of the program or of the connection).

// Shows the failure of a screen's operation: an error toast near where, or, when another writer
// changed the record first and the service sent the current one, the stale-version dialog over
// where's window. On the way, a refusal because the service is frozen marks the service mode
// frozen, and a refusal of the session offers "Sign out". Yields true only when the operator chose
// "Reload" in the stale-version dialog. where may be destroyed while the dialog is open.
QCoro::Task<bool> presentError(QWidget* where, AppContext context, std::exception_ptr error);

// The text of that toast, chosen by the refusal's reason first and then by its status code.
QString errorToastText(const std::exception_ptr& error);

// Asks for the reason that goes into the journal with a write, in a dialog over where's window
// titled title, whose confirm action reads confirmLabel. Yields the reason with surrounding white
// space removed, or nothing when the operator cancelled (or where went away meanwhile). A required
// reason cannot be blank; an optional one may be the empty text.
QCoro::Task<std::optional<QString>> askReason(QWidget* where, QString confirmLabel, QString title,
                                              bool required = true);

// The error line under a form after a failed attempt (the sign-in form): the service's own
// sentence, with the wait appended when it refused for too many attempts; any other failure reads
// otherwise. Where the sentence echoes one of the typed inputs longer than kEchoLimit characters,
// the echo is cut to that many and "…"; the service's own words stay whole.
QString errorFormLine(const std::exception_ptr& error, const QString& otherwise, QStringList typed = {});

// How much of an input an error line echoes.
inline constexpr qsizetype kEchoLimit = 80;
// typed as an error line echoes it: whole up to kEchoLimit characters, else cut there with "…".
QString cappedEcho(const QString& typed);
