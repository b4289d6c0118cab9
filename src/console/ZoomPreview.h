#pragma once

#include "platform/report/PageView.h"

#include <QString>
#include <QStringList>

#include <optional>

// The zoom choices of the report preview and the viewer setting each one
// stands for.
namespace ZoomPreview {

struct Opcao {
    report::PageView::Zoom modo = report::PageView::Zoom::PageWidth;
    int percentual = 100;
};

QStringList Itens();
// Nothing for a text that is not one of the items.
std::optional<Opcao> DoItem(const QString &item);

} // namespace ZoomPreview
