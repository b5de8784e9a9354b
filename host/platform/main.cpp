// korvane-workbench: the desktop host. Prepares its state, starts the page server, the tray
// and the window on the page, then runs the GTK loop until the agent quits from the tray.
#include "bridge_api.h"
#include "bridge_channel.h"
#include "flash_loop.h"
#include "gui_desktop_signals.h"
#include "host_state.h"
#include "tray_icon.h"
#include "workbench_window.h"
#ifdef KORVANE_TEST_AUTOMATION
#include "automation.h"
#endif

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

namespace korvane {
namespace {

constexpr std::chrono::milliseconds STARTUP_WAIT{500};

// Everything the running program holds. Made once by main and never freed: the process
// ends with _exit, never by unwinding.
struct Workbench {
  std::unique_ptr<HostState> state;
  DesktopWidgets widgets;
  std::unique_ptr<GuiDesktopSignals> signals;
  std::unique_ptr<FlashLoop> flash;
  std::unique_ptr<TrayIcon> tray;
  std::unique_ptr<Api> api;
  std::unique_ptr<BridgeChannel> bridge;
  std::unique_ptr<WorkbenchWindow> window;
};

void show_window(Workbench& workbench) {
  if (workbench.window) {
    workbench.window->show();
  }
}

// Ends the process at once with status 0: every settings change was written when it was made.
[[noreturn]] void quit_app(Workbench& workbench) {
  workbench.flash->shutdown();
  workbench.flash->stop();
  if (workbench.tray) {
    workbench.tray->remove();
  }
  if (workbench.window) {
    workbench.window->destroy();
  }
  _exit(0);
}

void create_window(Workbench& workbench, int page_port, bool controlled_by_automation) {
  WebKitWebContext* context = webkit_web_context_new();
  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  workbench.bridge = std::make_unique<BridgeChannel>(content_manager, *workbench.api);
  webkit_web_context_set_automation_allowed(context, controlled_by_automation);
  workbench.window = std::make_unique<WorkbenchWindow>(
      WindowSetup{page_port, context, content_manager, controlled_by_automation});
  workbench.widgets.window = workbench.window.get();
#ifdef KORVANE_TEST_AUTOMATION
  if (controlled_by_automation) {
    serve_automation(context, workbench.window->view(), [&workbench] { quit_app(workbench); });
  }
#endif
}

} // namespace
} // namespace korvane

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  using namespace korvane;
  bool controlled_by_automation = false;
#ifdef KORVANE_TEST_AUTOMATION
  controlled_by_automation = automation_requested(argc, argv);
#endif

  auto& workbench = *new Workbench;
  workbench.state = initialise_host();
  // No command-line options: GTK does not get to read argv either.
  gtk_init(nullptr, nullptr);
  workbench.signals = std::make_unique<GuiDesktopSignals>(workbench.widgets);
  workbench.flash = std::make_unique<FlashLoop>(*workbench.signals);

  // The page server binds its own port, so no other process can take it before it listens.
  PageServer& page_server = *workbench.state->page_server;
  const int page_port = page_server.bind();
  page_server.start();
  std::this_thread::sleep_for(STARTUP_WAIT);

  // GTK is single-threaded, so the tray lives on the GUI loop rather than a thread of its own.
  workbench.tray = std::make_unique<TrayIcon>(
      workbench.state->global_icon, workbench.state->flash_icon,
      TrayActions{[&workbench] { show_window(workbench); }, [&workbench] { quit_app(workbench); }});
  workbench.widgets.tray = workbench.tray.get();
  std::this_thread::sleep_for(STARTUP_WAIT);

  workbench.api = std::make_unique<Api>(workbench.state->config_path, *workbench.state->settings,
                                        *workbench.flash, *workbench.signals);
  create_window(workbench, page_port, controlled_by_automation);

  gtk_main();
  _exit(0);
}
