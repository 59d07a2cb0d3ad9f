#include "feedback/feedbacktask.h"

#include "logging/ovlog.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>

#include <curl/curl.h>

#include <memory>

namespace {

const char kUrlNode[] = "url";

XmlNodeMap textNode(const char* name, QString* field)
{
    XmlNodeMap node;
    node.name = name;
    node.kind = XmlNodeMap::Text;
    node.text = field;
    return node;
}

XmlNodeMap integerNode(const char* name, int* field)
{
    XmlNodeMap node;
    node.name = name;
    node.kind = XmlNodeMap::Integer;
    node.integer = field;
    return node;
}

XmlNodeMap listNode(const char* name, QList<QString>* field)
{
    XmlNodeMap node;
    node.name = name;
    node.kind = XmlNodeMap::TextList;
    node.list = field;
    return node;
}

// The values a node stands for, as text: one for a text or integer node,
// one per item for a list node.
QStringList nodeValues(const XmlNodeMap& node)
{
    switch (node.kind) {
    case XmlNodeMap::Integer:
        return {QString::number(*node.integer)};
    case XmlNodeMap::TextList:
        return *node.list;
    default:
        return {*node.text};
    }
}

// Characters XML 1.0 cannot carry, not even escaped (control characters a
// paste can bring along): written as they are, they would make the whole job
// unreadable for the uploader, so they are left out.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        out.append(c);
    }
    return out;
}

void initCurlOnce()
{
    // curl_global_init is not thread-safe; run it once before the first handle.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(done);
}

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_mime* form) const { curl_mime_free(form); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void FeedbackTask::getNeededNode(QList<XmlNodeMap>& out, bool withUrl, bool all)
{
    // Keyed by name, so the whole table comes out in ascending name order.
    QMap<QByteArray, XmlNodeMap> table;
    const XmlNodeMap nodes[] = {
        textNode("brand_id", &m_brand),
        integerNode("product_id", &m_productId),
        textNode("product_name", &m_productName),
        textNode("product_version", &m_productVersion),
        textNode("os", &m_osName),
        textNode("affiliate_id", &m_affiliateId),
        integerNode("type", &m_type),
        integerNode("level", &m_level),
        integerNode("rating", &m_rating),
        textNode("name", &m_userName),
        textNode("email", &m_email),
        textNode("log_file", &m_logFile),
        textNode("content", &m_content),
        listNode("attach_file", &m_attachments),
        textNode("summary", &m_summary),
    };
    for (const XmlNodeMap& node : nodes)
        table.insert(QByteArray(node.name), node);

    if (all) {
        out = table.values();
    } else {
        for (const QString& name : std::as_const(m_needSend)) {
            const auto it = table.constFind(name.toUtf8());
            if (it != table.constEnd())
                out.append(it.value());
        }
    }
    if (withUrl)
        out.append(textNode(kUrlNode, &m_url));
}

bool FeedbackTask::saveTo(QByteArray& out)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("feedback"));
    doc.appendChild(root);

    QList<XmlNodeMap> nodes;
    getNeededNode(nodes, true, false);
    for (const XmlNodeMap& node : std::as_const(nodes)) {
        const QString tag = QString::fromLatin1(node.name);
        for (const QString& value : nodeValues(node)) {
            QDomElement element = doc.createElement(tag);
            // A text node even when empty, so an empty value is written as a
            // start and an end tag rather than a self-closing element.
            element.appendChild(doc.createTextNode(xmlSafe(value)));
            root.appendChild(element);
        }
    }
    out = doc.toByteArray(1);
    return true;
}

bool FeedbackTask::loadFrom(const QByteArray& data)
{
    QDomDocument doc;
    if (!doc.setContent(data)) {
        Log("FEEDBACK", 2, "XML file analysis error !!!");
        return false;
    }

    QList<XmlNodeMap> nodes;
    getNeededNode(nodes, true, true);

    for (QDomNode child = doc.documentElement().firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement element = child.toElement();
        const QString tag = element.tagName();
        const QString text = element.text();
        for (const XmlNodeMap& node : std::as_const(nodes)) {
            if (tag != QLatin1String(node.name))
                continue;
            m_needSend.append(tag);
            switch (node.kind) {
            case XmlNodeMap::Integer: {
                bool ok = false;
                const int value = text.toInt(&ok, 10);
                *node.integer = ok ? value : 0;
                break;
            }
            case XmlNodeMap::TextList:
                node.list->append(text);
                break;
            default:
                *node.text = text;
                break;
            }
        }
    }

    m_needSend.removeOne(QString::fromLatin1(kUrlNode));
    m_needSend.removeDuplicates();
    return true;
}

QString FeedbackTask::buildOSName()
{
    // The leading numbers of the distribution's version ("12" on Debian 12,
    // "22.04" on Ubuntu); missing parts are 0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(QSysInfo::productVersion());
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        parts[i] = match.captured(i + 1).toInt();
    return QStringLiteral("LINUX") + QStringLiteral("64")
        + QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

void FeedbackTask::buildPostData(curl_mime* form)
{
    m_osName = buildOSName();
    Log("Feedback", 1, "OSName: %s", qUtf8Printable(m_osName));

    QList<XmlNodeMap> nodes;
    getNeededNode(nodes, false, true);
    m_fileNames.clear();

    for (const XmlNodeMap& node : std::as_const(nodes)) {
        const QByteArray name(node.name);
        const bool isFile = name == "log_file" || name == "attach_file";
        for (const QString& value : nodeValues(node)) {
            if (!isFile) {
                const QByteArray data = value.toUtf8();
                curl_mimepart* part = curl_mime_addpart(form);
                curl_mime_name(part, name.constData());
                curl_mime_data(part, data.constData(), CURL_ZERO_TERMINATED);
                Log("Feedback", 1, "post name: %s", name.constData());
                Log("Feedback", 1, "post value: %s", data.constData());
                continue;
            }

            if (value.isEmpty())
                continue; // no archive was made, or no path was given
            // Only a regular file within the form's limit is posted: a job file may name
            // anything (a device that never ends, a file of gigabytes), and the part is
            // read from disk while it is sent, never held whole in memory.
            const QFileInfo info(value);
            if (!info.exists())
                continue; // a file that is gone is left out; the post goes on
            if (!info.isFile() || info.size() > kMaxFileBytes) {
                Log("Feedback", 2, "post   file refused (%s): %s",
                    info.isFile() ? "larger than 15 MB" : "not a regular file", qUtf8Printable(value));
                continue;
            }
            const QByteArray fileName = info.fileName().toUtf8();
            const QByteArray partName = name + "[]";
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, partName.constData());
            if (curl_mime_filedata(part, QFile::encodeName(value).constData()) != CURLE_OK) {
                Log("Feedback", 2, "post   file cannot be read: %s", qUtf8Printable(value));
                continue;
            }
            curl_mime_filename(part, fileName.constData());
            m_fileNames.append(fileName);
            Log("Feedback", 1, "post key: %s", partName.constData());
            Log("Feedback", 1, "post   file name: %s", fileName.constData());
            Log("Feedback", 1, "post   data size: %d", int(info.size()));
        }
    }
}

bool FeedbackTask::sendFeedback()
{
    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        Log("Feedback", 2, "send feedback fail: %d %d %d, %s", int(CURLE_FAILED_INIT), int(CURLE_OK), 0,
            "no transfer handle");
        return false;
    }
    CURL* handle = curl.get();

    // Give up on a transfer that stays below 1 byte per second for 5 minutes.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 300L);
    // ... and in any case by the deadline: a server that reads or answers a few bytes a
    // second would keep it (and the job's lock) for ever.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(m_deadline.count()));
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // The post carries the user's address, text, logs and attachments: the
    // server's certificate and host name stay verified (libcurl's defaults),
    // and only web addresses are accepted, whatever the job file names.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    const QByteArray url = m_url.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    Log("Feedback", 1, "send feedback Url: %s", url.constData());

    // Send the body at once instead of waiting for a 100-continue answer.
    std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "Expect: "));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlDeleter> form(curl_mime_init(handle));
    buildPostData(form.get());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());

    const CURLcode result = curl_easy_perform(handle);
    form.reset();
    headers.reset();
    long status = 0;
    const CURLcode infoResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

    const bool ok = result == CURLE_OK && infoResult == CURLE_OK && status >= 200 && status <= 298;
    if (ok) {
        Log("Feedback", 1, "send feedback OK: %d %d %d", int(result), int(infoResult), int(status));
    } else {
        // libcurl leaves its buffer empty for some errors (no address at all):
        // then its text for the code. A bad status has no error text.
        const char* text = errorText[0] || result == CURLE_OK ? errorText : curl_easy_strerror(result);
        Log("Feedback", 2, "send feedback fail: %d %d %d, %s", int(result), int(infoResult), int(status), text);
    }
    return ok;
}
