#include "ZoomPreview.h"

namespace ZoomPreview {

QStringList Itens()
{
    return {QStringLiteral("Largura da Página"),
            QStringLiteral("Página Inteira"),
            QStringLiteral("Tamanho Normal"),
            QStringLiteral("10%"),
            QStringLiteral("25%"),
            QStringLiteral("50%"),
            QStringLiteral("75%"),
            QStringLiteral("100%"),
            QStringLiteral("150%")};
}

std::optional<Opcao> DoItem(const QString &item)
{
    using Zoom = report::PageView::Zoom;
    if (item == QStringLiteral("Largura da Página"))
        return Opcao{Zoom::PageWidth, 100};
    if (item == QStringLiteral("Página Inteira"))
        return Opcao{Zoom::WholePage, 100};
    if (item == QStringLiteral("Tamanho Normal"))
        return Opcao{Zoom::Percentage, 100};
    if (!Itens().contains(item))
        return std::nullopt;
    return Opcao{Zoom::Percentage, QStringView(item).chopped(1).toInt()};
}

} // namespace ZoomPreview
