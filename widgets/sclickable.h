#pragma once
// Proxy style that lets a left click on a slider's groove set the value at the clicked place.
#include <QProxyStyle>

class SClickable : public QProxyStyle {
    Q_OBJECT
public:
    explicit SClickable(QStyle *base = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
