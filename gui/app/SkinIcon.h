#pragma once
// Icons built from a picture of the current skin. The icon remembers the name it was made from
// (QIcon::name() returns it, e.g. "/icons/Group.png"), so pages and tests can tell which state
// picture an item shows without comparing pixels.
#include <QIcon>
#include <QString>

// name is relative to skinPath() and starts with a slash: "/icons/Group.png".
QIcon skinIcon(const QString& name);
