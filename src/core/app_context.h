#pragma once

class Backend;
class ServiceMode;
class Session;
class ShellNavigation;

// What every screen receives from the application root. The objects outlive every screen.
struct AppContext {
  Session* session = nullptr;
  ServiceMode* serviceMode = nullptr;
  Backend* backend = nullptr;
  ShellNavigation* navigation = nullptr;
};
