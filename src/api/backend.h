#pragma once

class ActivationApi;
class AssuranceApi;
class AuthApi;

// The one way screens reach the service: the live gRPC backend or the in-memory demo one.
//
// Ownership: the backend owns the three objects it hands out and keeps them for its whole life,
// so a pointer obtained once stays valid as long as the backend does; callers never delete
// them. The accessors may create the objects on first use and never return null.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual ActivationApi* activation() = 0;
  virtual AssuranceApi* assurance() = 0;
  virtual AuthApi* auth() = 0;
  // False for the demo backend, which the sign-in screen and the shell announce with a banner.
  virtual bool isLive() const = 0;
};
