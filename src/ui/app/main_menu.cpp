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
  // layout); Shift is accepted since some layouts need it for these keys.
  const QKeyCombination combinations[] = {
      Qt::ALT | Qt::Key_Question,
      Qt::ALT | Qt::SHIFT | Qt::Key_Question,
      Qt::ALT | Qt::Key_Slash,
      Qt::ALT | Qt::SHIFT | Qt::Key_Slash,
  };
  for (const QKeyCombination combination : combinations) {
    auto* shortcut = new QShortcut(QKeySequence(combination), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [route] { route(kCmdAbout); });
  }
}

}  // namespace ravelin
