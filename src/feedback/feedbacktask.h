// One feedback job: the product facts, the user's address and text, the log
// archive and the attachments, with the endpoint that receives them. The form
// fills a job and writes it as an XML job file; the uploader program reads the
// file back and posts it as a multipart form. No widgets: the uploader links it.
// A record is used by one thread at a time; sendFeedback blocks that thread
// for the whole transfer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

struct curl_mime;
class FeedbackTask;

// One entry of the node table: the element name in the job file (and the
// form field name in the post), the field it stands for, and its kind.
struct XmlNodeMap
{
    enum Kind { Text = 0, Integer = 1, TextList = 2 };

    const char* name = nullptr;
    int kind = Text;
    // Exactly one of these is set, chosen by kind.
    QString* text = nullptr;
    int* integer = nullptr;
    QList<QString>* list = nullptr;
};

class FeedbackTask
{
public:
    FeedbackTask() = default;

    void setFeedbackUrl(const QString& url) { m_url = url; }
    void setBrandName(const QString& brand) { m_brand = brand; }
    void setProduct(int id) { m_productId = id; }
    void setProductName(const QString& name) { m_productName = name; }
    void setProducVersion(const QString& version) { m_productVersion = version; }
    void setAffiliateId(const QString& id) { m_affiliateId = id; }
    void setType(int type) { m_type = type; }
    void setLevel(int level) { m_level = level; }
    void setRateLevel(int rating) { m_rating = rating; }
    void setUserName(const QString& name) { m_userName = name; }
    void setEmail(const QString& email) { m_email = email; }
    void setContent(const QString& content) { m_content = content; }
    void setSummary(const QString& summary) { m_summary = summary; }
    void setLogFile(const QString& path) { m_logFile = path; }
    void addAttachment(const QString& path) { m_attachments.append(path); }
    void setNeedSendNodes(const QList<QString>& nodes) { m_needSend = nodes; }

    QString feedbackUrl() const { return m_url; }
    QString brandName() const { return m_brand; }
    int product() const { return m_productId; }
    QString productName() const { return m_productName; }
    QString productVersion() const { return m_productVersion; }
    QString osName() const { return m_osName; }
    QString userName() const { return m_userName; }
    QString affiliateId() const { return m_affiliateId; }
    int type() const { return m_type; }
    int level() const { return m_level; }
    int rateLevel() const { return m_rating; }
    QString email() const { return m_email; }
    QString content() const { return m_content; }
    QString logFile() const { return m_logFile; }
    QList<QString> attachments() const { return m_attachments; }
    QString summary() const { return m_summary; }
    QList<QString> needSendNodes() const { return m_needSend; }
    // The file parts built by the last buildPostData, in post order.
    QList<QByteArray> postedFileNames() const { return m_fileNames; }

    // all: the whole node table in ascending name order; otherwise the
    // need-send list's nodes in its order (unknown names skipped, repeats
    // kept). withUrl appends the "url" node last.
    void getNeededNode(QList<XmlNodeMap>& out, bool withUrl, bool all);

    // The job file: declaration, root "feedback", one element per value of
    // the need-send list's nodes and then "url", indented by one space.
    bool saveTo(QByteArray& out);
    // Reads a job file into the record; false (record unchanged) when the
    // data is not well-formed XML.
    bool loadFrom(const QByteArray& data);

    // "LINUX64" and the distribution's version as major.minor.patch.
    static QString buildOSName();
    // The largest file the form attaches, and the uploader posts (15 MB).
    static constexpr qint64 kMaxFileBytes = 15 * 1024 * 1024;

    // Adds one part per value of every node but "url", in name order; file
    // nodes ("log_file", "attach_file") post the file's content, streamed from
    // disk during the transfer; a file that is not regular or is larger than
    // kMaxFileBytes is left out.
    void buildPostData(curl_mime* form);
    // Posts the job to its endpoint; true when the answer's status is 200-298. The
    // transfer ends by the deadline however slowly the server reads or answers: the
    // uploader holds the job's lock meanwhile.
    bool sendFeedback();
    static constexpr std::chrono::milliseconds kDeadline = std::chrono::minutes(10);
    // Replaces kDeadline for the posts that follow.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

private:
    QString m_url;
    QString m_brand;
    int m_productId = 0;
    QString m_productName;
    QString m_productVersion;
    QString m_osName;
    QString m_userName;
    QString m_affiliateId;
    int m_type = 0;
    int m_level = 0;
    int m_rating = 0;
    QString m_email;
    QString m_content;
    QString m_logFile;
    QList<QString> m_attachments;
    QList<QByteArray> m_fileNames;
    QString m_summary;
    QList<QString> m_needSend;
    std::chrono::milliseconds m_deadline = kDeadline;
};
