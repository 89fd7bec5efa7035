#pragma once

class Backend;
class DemoPanel;
class PageStack;
class ProposalWatcher;
class ServiceMode;
class Session;
class ShellNavigation;

// What every screen receives from the application root. The objects outlive every screen.
struct AppContext {
  Session* session = nullptr;
  ServiceMode* serviceMode = nullptr;
  Backend* backend = nullptr;
  ShellNavigation* navigation = nullptr;
  // The root's page stack, for pages pushed over the shell.
  PageStack* pages = nullptr;
  // The demo's marks and controls; null with the live service.
  DemoPanel* demo = nullptr;
  // The count of proposals the approver may decide, asked again after a decision; set by the shell
  // for the screens it builds while an approver is signed in, else null. It may go before a screen
  // that keeps it (the role changed), so screens hold it in a QPointer.
  ProposalWatcher* proposalWatcher = nullptr;
};
