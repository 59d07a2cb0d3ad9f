// The confirmation shown before the current recording is thrown away for a
// new one; its "Don't remind me" state lives under registerKey(). Main thread only.
#pragma once

#include "widgets/dlgmsgboxwithcheckbox.h"

#include <QString>

class DlgReRecord : public DlgMsgBoxWithCheckbox
{
    Q_OBJECT

public:
    explicit DlgReRecord(QWidget* parent = nullptr);
    ~DlgReRecord() override;

    void init() override;
    static QString registerKey();

    QCheckBox* remindCheckBox() const;
};
