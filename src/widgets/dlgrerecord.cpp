/*
 * Ties the check box to one integer setting, read on construction and written back on destruction.
 */
#include "widgets/dlgrerecord.h"

#include "framework/ovsettings.h"

#include <QCheckBox>

DlgReRecord::DlgReRecord(QWidget* parent)
    : DlgMsgBoxWithCheckbox(parent)
{
    // Called here because the base constructor could not reach this override.
    init();
}

DlgReRecord::~DlgReRecord()
{
    // Stored whichever button closed the box.
    OvSettings::instance()->setApplicationParam(registerKey(), ui->chkRemind->isChecked() ? 1 : 0);
}

void DlgReRecord::init()
{
    // A key not stored yet reads as 0: unchecked.
    const int value = OvSettings::instance()->applicationParam(registerKey(), 0).toInt();
    ui->chkRemind->setChecked(value != 0);
}

QString DlgReRecord::registerKey()
{
    return QStringLiteral("EndRecord/ReRecordChk");
}

QCheckBox* DlgReRecord::remindCheckBox() const
{
    return ui->chkRemind;
}
