// The main window's side of the automation and of a calling application:
// caption, the Send command, the regex-generator button and menu.
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <xcb/xcb.h>

#include "app/automation_server.h"
#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "app/dm_create.h"
#include "filesearch/ui/frame_grep.h"
#include "shell/dm_platform.h"

namespace vtq {

namespace {

// Adapts the main form to the IAutomationWindow interface. CreateAutomationControls adds the
// generator submenu and a hidden button, then creates the adapter and publishes its address
// through AutomationWindow(); the adapter's destructor withdraws it. Setters that need an action,
// menu or panel look it up when called and do nothing if it isn't found. The button and the GREP
// frame both send by triggering the same action, ActionMainSendTo.
constexpr char16_t kMarvisquelCaption[] = u"Marvisquel";
constexpr char16_t kMarvisquelButtonHint[] = u"将正则表达式发送回 Marvisquel";

class TFormAutomation : public IAutomationWindow {
 public:
  explicit TFormAutomation(TFormVantorique& Form) : form_(Form) {}
  ~TFormAutomation() override {
    // Cleared only while the slot still holds this object, so destroying an older adapter can't
    // withdraw a newer one.
    if (AutomationWindow() == this) AutomationWindow() = nullptr;
  }

  QAction* SendAction() const { return form_.Vanto().FindAction(u"ActionMainSendTo"); }

  void SetCaption(const std::u16string& Caption) override {
    form_.setWindowTitle(QString::fromStdU16String(Caption));
  }
  void SetSendHint(const std::u16string& Hint) override {
    if (QAction* send = SendAction()) {
      send->setToolTip(QString::fromStdU16String(Hint));
      send->setStatusTip(QString::fromStdU16String(Hint));
    }
  }
  void SetSendVisible(bool Visible) override {
    if (QAction* send = SendAction()) send->setVisible(Visible);
  }
  void SetMarvisquelButtonVisible(bool Visible) override {
    if (auto* button = form_.findChild<QAction*>(QStringLiteral("BtnMarvisquel"))) button->setVisible(Visible);
  }
  void SetMarvisquelMenuVisible(bool Visible) override {
    // A submenu's entry in its parent menu is its menuAction(); calling setVisible on the QMenu
    // itself would open or close the popup instead.
    if (auto* menu = form_.findChild<QMenu*>(QStringLiteral("MenuMarvisquel"))) menu->menuAction()->setVisible(Visible);
  }
  void SetGREPSendsBack(bool SendsBack) override {
    TFrameGREP* grep = form_.FrameGREP();
    if (!grep) return;
    if (!SendsBack) {
      grep->OnBrontavelSend = nullptr;
      return;
    }
    // The callback holds a plain pointer to this adapter and is valid only while the adapter
    // lives. The action is looked up when the callback fires, not when it is installed.
    grep->OnBrontavelSend = [this] {
      if (QAction* send = SendAction()) send->trigger();
    };
  }
  void SetHistoryCaption(const std::u16string& Caption) override {
    if (QDockWidget* panel = form_.Panel(TFormVantorique::pHistory))
      panel->setWindowTitle(QString::fromStdU16String(Caption));
  }
  void ShowForClient() override {
    form_.ShowAction();
    form_.show();
    form_.raise();
    form_.activateWindow();
  }
  uint32_t ClientWindowHandle() override {
    // Window ids exist only on X11.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    QWidget* popup = QApplication::activeModalWidget();
    // An open modal dialog is preferred over the main window, provided it is visible and enabled,
    // because it is the window that accepts input then. Without one, the main window's id is
    // returned.
    const QWidget* target = popup && popup != &form_ && popup->isVisible() && popup->isEnabled() ? popup : &form_;
    return static_cast<uint32_t>(target->winId());
  }
  void UpdateConvert(bool Show) override { form_.UpdateConvert(Show); }
  bool ConvertStripComments() const override { return form_.Vanto().ConvertStripComments(); }
  void ShowError(const std::u16string& Message) override {
    form_.raise();
    form_.Vanto().Platform().MsgError.Execute(Message);
  }
  void ActivateWindow(intptr_t Window) override {
    // Best effort: ask the window manager to activate the caller's window
    // (_NET_ACTIVE_WINDOW); without X11 there is nothing to ask.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || Window == 0) return;
    static constexpr char kAtom[] = "_NET_ACTIVE_WINDOW";
    // The length leaves out the terminating zero: 19 bytes minus 1 gives 18. Waiting for the reply
    // is a round trip to the X server, and the reply is heap memory that has to be freed here.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kAtom - 1, kAtom), nullptr);
    if (!atom) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Zero-initialised, so the data words not set below are sent as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(Window);
    event.type = atom->atom;
    event.data.data32[0] = 1;  // a request of an application
    event.data.data32[1] = XCB_CURRENT_TIME;
    free(atom);
    // The message goes to the root window with the substructure masks, where the window manager
    // listens; event.window names the window to activate.
    if (screen)
      xcb_send_event(connection, 0, screen->root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&event));
    // Requests are buffered by xcb, so without the flush this one could stay unsent.
    xcb_flush(connection);
  }

 private:
  TFormVantorique& form_;
};

}  // namespace

// The menus are found by object name under the menu bar, so they must exist before this runs. A
// missing menu just skips its controls; the adapter is published in either case.
void TFormVantorique::CreateAutomationControls() {
  // The regex-generator submenu of the Create menu, and the button that
  // sends the regex back to the generator that called.
  if (QMenu* create = menuBar()->findChild<QMenu*>(QStringLiteral("MenuCreate"))) {
    QMenu* generator = create->addMenu(QString::fromUtf16(kMarvisquelCaption));
    generator->setObjectName(QStringLiteral("MenuMarvisquel"));
    for (const char16_t* name : {u"ActionMarvisquelNew", u"ActionMarvisquelEdit", u"ActionMarvisquelInsert"})
      if (auto* action = create_.findChild<QAction*>(QString::fromUtf16(name))) generator->addAction(action);
  }
  if (QMenu* tools = menuBar()->findChild<QMenu*>(QStringLiteral("MenuTools"))) {
    QAction* button = tools->addAction(QString::fromUtf16(kMarvisquelCaption));
    button->setObjectName(QStringLiteral("BtnMarvisquel"));
    button->setToolTip(QString::fromUtf16(kMarvisquelButtonHint));
    // Hidden until SetMarvisquelButtonVisible(true) finds it by the object name set above.
    button->setVisible(false);
    connect(button, &QAction::triggered, this, [this] {
      if (QAction* send = vanto_.FindAction(u"ActionMainSendTo")) send->trigger();
    });
  }
  // Assigning destroys any earlier adapter, which may null the slot, so the new address is stored
  // afterwards.
  automation_window_ = std::make_unique<TFormAutomation>(*this);
  AutomationWindow() = automation_window_.get();
}

}  // namespace vtq
