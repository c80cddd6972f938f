/*
 * Replaces a typed number above maximum() with the maximum itself and accepts it; everything else
 * goes to QSpinBox's own check.
 */
#include "keys/widgets/PlayCountBox.h"

namespace tavrix {

QValidator::State PlayCountBox::validate(QString& input, int& pos) const {
    bool number = false;
    const qlonglong typed = input.trimmed().toLongLong(&number);
    if (number && typed > maximum()) {
        input = QString::number(maximum());
        pos = static_cast<int>(input.size());
        return QValidator::Acceptable;
    }
    return QSpinBox::validate(input, pos);
}

} // namespace tavrix
