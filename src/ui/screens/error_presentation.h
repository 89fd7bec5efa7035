#pragma once

#include <exception>

#include <QString>

#include "core/app_context.h"

class QWidget;

// The one place where a failure becomes what the operator reads; screens never word an error
// themselves. The failure is an ApiException (the service refused, or could not be reached) or
// anything else (a fault of the program or of the connection).

// Shows the failure of a screen's operation as an error toast near where. On the way, a refusal
// because the service is frozen marks the service mode frozen, and a refusal of the session offers
// "Sign out".
void presentError(const QWidget* where, const AppContext& context, const std::exception_ptr& error);

// The text of that toast, chosen by the refusal's reason first and then by its status code.
QString errorToastText(const std::exception_ptr& error);

// The error line under a form after a failed attempt (the sign-in form): the service's own
// sentence, with the wait appended when it refused for too many attempts; any other failure reads
// otherwise.
QString errorFormLine(const std::exception_ptr& error, const QString& otherwise);
