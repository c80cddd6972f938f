// The macro's play-count field. A number typed beyond the largest play count becomes that
// largest count at once and the field shows it: a plain spin box would refuse the keystroke
// instead, so "300" typed would stand as "30".
#pragma once

#include <QSpinBox>

namespace tavrix {

class PlayCountBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
};

} // namespace tavrix
