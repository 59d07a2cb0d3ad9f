/*
 * Shows a row of share buttons and opens the chosen site's page in the browser. One table gives
 * each button its object name, its text and the product parameter that holds its address. setupUi
 * stores that parameter name on the button as a property, and the constructor and the click slot
 * read it back to look up the address. A button whose address is blank is hidden, and
 * hasShareAddress applies the same test before any dialog exists.
 */
#include "history/dlgrecordshare.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each button's address comes from its own fixed product parameter; its text is
// translated and never part of the lookup.
const char kShareKey[] = "shareKey";

struct ShareSite
{
    const char* objectName;
    const char* text;
    const char* key;
};

// The order is shared with shareButtons() and with the targets array in setupUi, which are matched
// to this table by index: row 0 belongs to btnYoutube, row 1 to btnFacebookR. A site has to be
// added, moved or removed in all three places. QT_TRANSLATE_NOOP only marks a text for the
// translators; the lookup happens in retranslateUi.
const ShareSite kSites[] = {
    { "btnYoutube", QT_TRANSLATE_NOOP("DlgRecordShare", "YouTube"), "YouTubeUrl" },
    { "btnFacebookR", QT_TRANSLATE_NOOP("DlgRecordShare", "Facebook"), "FacebookRUrl" },
    { "btnTwitter", QT_TRANSLATE_NOOP("DlgRecordShare", "Twitter"), "TwitterUrl" },
    { "btnGooglePlus", QT_TRANSLATE_NOOP("DlgRecordShare", "Google+"), "GooglePlusUrl" },
    { "btnVimo", QT_TRANSLATE_NOOP("DlgRecordShare", "Vimeo"), "VimoUrl" },
    { "btnIns", QT_TRANSLATE_NOOP("DlgRecordShare", "Instagram"), "InstagramUrl" },
    { "btnFlickr", QT_TRANSLATE_NOOP("DlgRecordShare", "Flickr"), "FlickrUrl" },
    { "btnQQ", QT_TRANSLATE_NOOP("DlgRecordShare", "QQ"), "QQUrl" },
    { "btnWechat", QT_TRANSLATE_NOOP("DlgRecordShare", "Wechat"), "WeChatUrl" },
    { "btnPanbaidu", QT_TRANSLATE_NOOP("DlgRecordShare", "Baidu Netdisk"), "PanBaiduUrl" },
    { "btnDouyin", QT_TRANSLATE_NOOP("DlgRecordShare", "Tik Tok"), "DouYinUrl" },
    { "btnWeibo", QT_TRANSLATE_NOOP("DlgRecordShare", "Sina Weibo"), "WeiboUrl" },
    { "btnWeiyun", QT_TRANSLATE_NOOP("DlgRecordShare", "Tencent Cloud"), "WeiYunUrl" },
    { "btnWeishi", QT_TRANSLATE_NOOP("DlgRecordShare", "Tencent Weishi"), "WeiShiUrl" },
    { "btnKuaishou", QT_TRANSLATE_NOOP("DlgRecordShare", "Kuaishou"), "KuaiShouUrl" },
    { "btnDingtalk", QT_TRANSLATE_NOOP("DlgRecordShare", "DingTalk"), "DingTalkUrl" },
    { "btnWorkwechat", QT_TRANSLATE_NOOP("DlgRecordShare", "WeCom"), "WorkWeChatUrl" },
};

} // namespace

// retranslateUi pairs position i of this list with kSites[i], so a different order would put texts
// on the wrong buttons.
QList<QToolButton*> Ui_DlgRecordShare::shareButtons() const
{
    return { btnYoutube, btnFacebookR, btnTwitter, btnGooglePlus, btnVimo, btnIns,
             btnFlickr, btnQQ, btnWechat, btnPanbaidu, btnDouyin, btnWeibo,
             btnWeiyun, btnWeishi, btnKuaishou, btnDingtalk, btnWorkwechat };
}

void Ui_DlgRecordShare::setupUi(QDialog* dialog)
{
    using FormParts::label;
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgRecordShare"));
    dialog->resize(622, 83);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    // Qualified because this class has a member named frame, which hides the helper function of
    // that name.
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    ovDialogExClient->setFrameShadow(QFrame::Plain);
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    lblHint = label(ovDialogExClient, "lblHint");
    lblHint->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(lblHint);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    verticalLayout_2->addLayout(horizontalLayout_2);

    frame = FormParts::frame(ovDialogExClient, "frame");
    frame->setFrameShadow(QFrame::Plain);
    horizontalLayout = layout<QHBoxLayout>(frame, "horizontalLayout", 0);
    // Addresses of the member pointers, so that the loop below can fill them while it walks the
    // table.
    QToolButton** targets[] = { &btnYoutube, &btnFacebookR, &btnTwitter, &btnGooglePlus, &btnVimo, &btnIns,
                              &btnFlickr, &btnQQ, &btnWechat, &btnPanbaidu, &btnDouyin, &btnWeibo,
                              &btnWeiyun, &btnWeishi, &btnKuaishou, &btnDingtalk, &btnWorkwechat };
    for (int i = 0; i < int(std::size(kSites)); ++i) {
        auto* button = new QToolButton(frame);
        button->setObjectName(QLatin1String(kSites[i].objectName));
        // Ties the button to its address independently of its text, so a translation cannot change
        // which page opens.
        button->setProperty(kShareKey, QLatin1String(kSites[i].key));
        horizontalLayout->addWidget(button);
        *targets[i] = button;
    }
    // The row of buttons goes below the hint, which the two expanding spacers keep centred.
    verticalLayout_2->addWidget(frame);

    verticalLayout->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

void Ui_DlgRecordShare::retranslateUi(QDialog*)
{
    lblHint->setText(QCoreApplication::translate("DlgRecordShare", "Share it on"));
    // Needs the buttons to exist already, which is why setupUi calls this function at its end.
    const QList<QToolButton*> buttons = shareButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        const QString text = QCoreApplication::translate("DlgRecordShare", kSites[i].text);
        buttons.at(i)->setText(text);
        // The tooltip repeats the name, so the site can still be told when a style shows no text
        // on the button.
        buttons.at(i)->setToolTip(text);
    }
}

QString DlgRecordShare::shareKey(const QToolButton* button)
{
    // A null button gives an empty key, and so does a button without the property.
    return button ? button->property(kShareKey).toString() : QString();
}

QString DlgRecordShare::shareAddress(const QString& key)
{
    // Trimmed so that an address made only of spaces counts as none, both for hiding buttons and
    // for hasShareAddress.
    return OvProductInfo::instance()->extendParam(key, QString()).trimmed();
}

bool DlgRecordShare::hasShareAddress()
{
    // Stops at the first site with an address. It uses the same lookup as the constructor, so true
    // means that at least one button would be shown.
    for (const ShareSite& site : kSites) {
        if (!shareAddress(QLatin1String(site.key)).isEmpty())
            return true;
    }
    return false;
}

DlgRecordShare::DlgRecordShare(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgRecordShare)
{
    ui->setupUi(this);
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    for (QToolButton* button : ui->shareButtons()) {
        connect(button, &QToolButton::clicked, this, &DlgRecordShare::openShare);
        // Hidden rather than removed: the lists that are matched by index keep their full length,
        // whatever sites the product names.
        button->setVisible(!shareAddress(shareKey(button)).isEmpty());
    }
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgRecordShare::~DlgRecordShare()
{
    // The widgets are children of the dialog; only the struct that points to them is freed here.
    delete ui;
}

void DlgRecordShare::openShare()
{
    // One slot serves all the buttons, so the sender tells which one was clicked. That makes it
    // dependent on being called through a signal.
    const QString key = shareKey(qobject_cast<QToolButton*>(sender()));
    const QString address = shareAddress(key);
    // fromUserInput also accepts an address without a scheme and supplies one. A failed start of
    // the browser is only logged.
    if (!address.isEmpty() && !QDesktopServices::openUrl(QUrl::fromUserInput(address)))
        Log("DlgRecordShare", 2, "open share page failed: %s", qUtf8Printable(address));
    // Closes whether or not the page could be opened.
    close();
}

void DlgRecordShare::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    // Visibility is left alone, because the addresses do not depend on the language.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
