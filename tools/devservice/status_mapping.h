#pragma once

#include <grpcpp/support/status.h>

#include "core/api_exception.h"

// A refusal of the demo store as the service sends it: the code and message, and the details
// trailer holding a google.rpc.Status with one ErrorDetail.
grpc::Status statusFrom(const ApiException& refusal);
