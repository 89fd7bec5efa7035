#pragma once

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include "core/api_exception.h"

// The service's refusal as ApiException: the status, its already extracted details, and the
// call's trailing metadata. The call must have ended. A call that ended UNAVAILABLE with nothing
// from the service (no response headers, no trailers) never reached it: its message is
// "Error connecting: " followed by grpc++'s reason.
ApiException apiExceptionFromGrpc(const grpc::Status& status, const grpc::ClientContext& context,
                                  bool headersReceived);

// The status a call gets when its token could not be supplied: UNAVAILABLE with
// "Error making call: " and the failure's text form.
grpc::Status tokenSupplierFailure(const QString& failureText);

// The message of a call that never reached the service.
QString connectingFailure(const QString& reason);
