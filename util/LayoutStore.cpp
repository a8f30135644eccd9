#include "util/LayoutStore.h"

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "util/ControlValues.h"
#include "util/UserMessageBox.h"
#include "util/layout_values.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// The children of these kinds are the toolkit's own (viewports, scroll bars,
// cell editors) and must not add keys.
bool HoldsOwnChildren(ControlKind kind) {
  // Kind None is let through because a plain container, such as a splitter, stores nothing itself
  // but may hold controls that do.
  return kind != ControlKind::None && kind != ControlKind::Window && kind != ControlKind::Panel;
}

std::u16string NameOf(const QObject* control) {
  return StripNameSuffix(control->objectName().toStdU16String());
}

// An unset property converts to 0, so only an explicit -1 skips a control. Its children are still
// walked.
bool SkippedByTag(const QWidget* control) { return control->property("tag").toInt() == -1; }

std::u16string KeyOf(const LayoutStore& store, const std::u16string& path, const QWidget* control) {
  return JoinKeyPath(store.BaseKey(), path + NameOf(control));
}

void SaveState(LayoutStore& store, QWidget* control, const std::u16string& path) {
  const ControlKind kind = KindOfControl(control);
  // An unnamed control would share its parent's key.
  if (kind == ControlKind::None || control->objectName().isEmpty()) return;
  RegistryKey key;
  if (!store.Registry().OpenKey(KeyOf(store, path, control), true, key).ok() ||
      !WriteControlValues(key, control, kind)) {
    store.ReportFailure(control);
  }
}

void LoadState(LayoutStore& store, QWidget* control, const std::u16string& path) {
  const ControlKind kind = KindOfControl(control);
  if (kind == ControlKind::None || control->objectName().isEmpty()) return;
  RegistryKey key;
  const Status opened = store.Registry().OpenKey(KeyOf(store, path, control), false, key);
  if (opened.code() == StatusCode::Missing) return;  // never saved: the first start
  if (!opened.ok() || !ReadControlValues(key, control, kind, store.Files())) {
    store.ReportFailure(control);
  }
}

// Children first, then the control itself.
template <typename State>
void WalkTree(LayoutStore& store, QWidget* control, const std::u16string& path, State state) {
  // The path grows by one name per level. Starting from an empty path, a window Main is stored
  // under \Main and its child box under \Main\box, both joined to the base key.
  const std::u16string path2 = path + u'\\';
  if (!HoldsOwnChildren(KindOfControl(control))) {
    // Restoring may run handlers that change the tree; walk what was there.
    QList<QPointer<QWidget>> children;
    for (QObject* child : control->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget && !widget->isWindow()) children.append(widget);
    }
    const std::u16string child_path = path2 + NameOf(control);
    for (const QPointer<QWidget>& child : children) {
      // A QPointer turns null when its widget is deleted, so a child removed by an earlier child's
      // handler is passed over.
      if (child) WalkTree(store, child.data(), child_path, state);
    }
  }
  // Coming after the children, a window gets its saved focus back once the controls inside it have
  // their state.
  if (!SkippedByTag(control)) state(store, control, path2);
}

void Commit(LayoutStore& store, QWidget* control) {
  if (!store.Registry().Save().ok()) store.ReportFailure(control);
}

void CollectComponents(QObject* parent, QList<QObject*>& components) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    const QString name = child->objectName();
    if ((widget || qobject_cast<QAction*>(child)) && !name.isEmpty() &&
        !name.startsWith(QLatin1String("qt_"))) {
      components.append(child);
    }
    // The search also goes through unnamed and non-widget objects, but not into nested windows:
    // such a window can be listed itself, its contents are not.
    if (!widget || !widget->isWindow()) CollectComponents(child, components);
  }
}

}  // namespace

LayoutStore::LayoutStore(FileSystem& file_system, std::u16string store_file,
                         std::u16string base_key)
    : file_system_(file_system),
      registry_(file_system, std::move(store_file)),
      base_key_(std::move(base_key)) {}

void LayoutStore::ShowRegistryError(QWidget* control) {
  ShowError(control ? control->window() : nullptr, Tr("Registry access error"));
}

QList<QObject*> WindowComponents(QWidget* window) {
  QList<QObject*> components;
  CollectComponents(window, components);
  // The order of children is the stacking order, which raising a widget
  // changes at run time; names are what stays the same between runs.
  std::stable_sort(components.begin(), components.end(), [](const QObject* a, const QObject* b) {
    return a->objectName() < b->objectName();
  });
  return components;
}

void SaveControlTree(LayoutStore& store, QWidget* control, const QString& path) {
  store.Registry().Load();
  WalkTree(store, control, path.toStdU16String(), &SaveState);
  Commit(store, control);
}

void LoadControlTree(LayoutStore& store, QWidget* control, const QString& path) {
  store.Registry().Load();
  WalkTree(store, control, path.toStdU16String(), &LoadState);
}

void SaveControlState(LayoutStore& store, QWidget* control, const QString& path) {
  store.Registry().Load();
  // Unlike WalkTree, this adds no separator: `path` must end in a backslash to reach the key that
  // SaveControlTree uses for a nested control. LoadControlState follows the same rule.
  SaveState(store, control, path.toStdU16String());
  Commit(store, control);
}

void LoadControlState(LayoutStore& store, QWidget* control, const QString& path) {
  store.Registry().Load();
  LoadState(store, control, path.toStdU16String());
}

}  // namespace glyphwash
