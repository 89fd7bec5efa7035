#pragma once

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include "core/api_exception.h"

// The service's refusal as ApiException: the status, its already extracted details, and the
// call's trailing metadata. The call must have ended.
ApiException apiExceptionFromGrpc(const grpc::Status& status, const grpc::ClientContext& context);

// The status a call gets when its token could not be supplied: UNAVAILABLE with
// "Error making call: " and the failure's text form.
grpc::Status tokenSupplierFailure(const QString& failureText);
