#include "ui/app/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QString>

#include "ui/app/command_ids.h"

namespace ravelin {
namespace {

struct MenuEntry {
  const char* menu;  // the drop-down the entry sits in
  const char* text;  // the entry's text, "&" marking the mnemonic
  int command_id;
};

// The entries in menu order.
constexpr MenuEntry kMenuEntries[] = {
    {"&File", "E&xit", kCmdExit},
    {"Upload", "Manual upload", kCmdManualUpload},
    {"Configuration", "Configuration", kCmdConfiguration},
    {"Configuration", "XML field selection", kCmdFieldSelection},
    {"Configuration", "XML tag names", kCmdTagNames},
    {"&Help", "Help", kCmdHelp},
    {"&Help", "&About ...", kCmdAbout},
};

}  // namespace

void BuildMainMenu(QMenuBar* bar, const CommandRouter& route) {
  QMenu* menu = nullptr;
  QString menu_title;
  for (const MenuEntry& entry : kMenuEntries) {
    const QString title = QString::fromLatin1(entry.menu);
    if (menu == nullptr || title != menu_title) {
      menu = bar->addMenu(title);
      menu_title = title;
    }
    QAction* action = menu->addAction(QString::fromLatin1(entry.text));
    action->setData(entry.command_id);
    const int id = entry.command_id;
    QObject::connect(action, &QAction::triggered, bar, [route, id] { route(id); });
  }
}

void InstallAccelerators(QWidget* window, const CommandRouter& route) {
  // A key event names the character it produces ("?" is Key_Question on any
  // layout); Shift is accepted since most layouts need it for one of them.
  // Where "?" is Shift with the "/" key (US, UK), X offers one key press as
  // both Alt+Shift+? and Alt+?, and Qt reports a press that matches more than
  // one key sequence only as ambiguous. One shortcut holds all four, so that
  // an ambiguous match can only be this one, and both signals carry the
  // command.
  auto* shortcut = new QShortcut(window);
  shortcut->setKeys({
      QKeySequence(Qt::ALT | Qt::Key_Question),
      QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Question),
      QKeySequence(Qt::ALT | Qt::Key_Slash),
      QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Slash),
  });
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(false);
  QObject::connect(shortcut, &QShortcut::activated, window, [route] { route(kCmdAbout); });
  QObject::connect(shortcut, &QShortcut::activatedAmbiguously, window, [route] { route(kCmdAbout); });
}

}  // namespace ravelin
