// The framing of the task daemon connection: how messages are cut out of a byte stream that
// arrives in arbitrary pieces, and which frames are refused.
#include "scheduler/taskframecodec.h"

#include <QJsonArray>
#include <QtEndian>
#include <QtTest>

// Feeds bytes to TaskFrameCodec and checks the messages, errors and leftover buffer that come out.
// A frame is a four-byte big-endian length followed by that many bytes of JSON, whose top level
// must be an object. Bytes go in through append(), and a call to next() takes out one message
// (Frame), asks for more bytes (NeedMore) or gives up on the stream (Bad). header() writes length
// prefixes by hand, so the tests can announce lengths that do not match a proper body.
class TstTaskFrameCodec : public QObject
{
    Q_OBJECT
private slots:
    void encode_writesBigEndianLengthAndCompactJson();
    void next_splitReadsWaitForTheWholeFrame();
    void next_twoFramesInOneBuffer();
    void next_refusesBrokenFrames_data();
    void next_refusesBrokenFrames();
    void next_refusesOversizeBeforeItsBodyArrives();
    void limit_oneMebibyteIsTheLargestFrame();
};

// Builds the prefix without the codec, so a wrong byte order shared by encode() and next() would
// still be noticed. The array may start uninitialized because qToBigEndian fills all four bytes.
static QByteArray header(quint32 length)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, h.data());
    return h;
}

static QJsonObject request()
{
    return QJsonObject{{"id", 7}, {"sel", "getTaskInfo:withReply:"}, {"args", QJsonArray{1}}};
}

void TstTaskFrameCodec::encode_writesBigEndianLengthAndCompactJson()
{
    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{{"sel", "checkActive"}});
    // This body is 21 bytes long, so the frame starts with 00 00 00 15 in hexadecimal.
    const QByteArray body = "{\"sel\":\"checkActive\"}";
    QCOMPARE(frame, header(quint32(body.size())) + body);
}

void TstTaskFrameCodec::next_splitReadsWaitForTheWholeFrame()
{
    const QByteArray frame = TaskFrameCodec::encode(request());
    TaskFrameCodec codec;
    QJsonObject message;
    // One byte at a time: even the length itself arrives in pieces.
    for (int i = 0; i < frame.size() - 1; ++i) {
        codec.append(frame.mid(i, 1));
        QCOMPARE(codec.next(&message), TaskFrameCodec::Result::NeedMore);
    }
    codec.append(frame.right(1));
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::Frame);
    QCOMPARE(message, request());
    // A frame that was taken leaves nothing behind, and the drained codec asks for more instead of
    // handing out the same message twice.
    QCOMPARE(codec.bufferedBytes(), 0);
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::NeedMore);
}

void TstTaskFrameCodec::next_twoFramesInOneBuffer()
{
    const QJsonObject second{{"sel", "checkActive"}, {"args", QJsonArray()}};
    const QByteArray third = TaskFrameCodec::encode(QJsonObject{{"id", 9}, {"result", true}});
    TaskFrameCodec codec;
    // Two whole frames and the first half of a third, as one read may deliver them.
    codec.append(TaskFrameCodec::encode(request()) + TaskFrameCodec::encode(second)
                 + third.left(6));

    // One call gives one frame, so a reader has to go on calling next() until it says NeedMore;
    // otherwise the second message would wait in the buffer for the next read.
    QJsonObject message;
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::Frame);
    QCOMPARE(message, request());
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::Frame);
    QCOMPARE(message, second);
    // The six bytes are the whole length and two bytes of the body. They must stay buffered, or
    // the rest appended below would be read as a new length.
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::NeedMore);
    codec.append(third.mid(6));
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::Frame);
    QCOMPARE(message.value("id").toInt(), 9);
}

void TstTaskFrameCodec::next_refusesBrokenFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Gives a body its correct length, so that the refusal comes from the content and not from the
    // framing.
    auto framed = [](const QByteArray& body) { return header(quint32(body.size())) + body; };
    QTest::newRow("zero length") << header(0) + TaskFrameCodec::encode(request());
    QTest::newRow("array") << framed("[1,2,3]");
    QTest::newRow("string") << framed("\"checkActive\"");
    QTest::newRow("null") << framed("null");
    QTest::newRow("not JSON") << framed("sel=checkActive");
    QTest::newRow("object cut short") << framed("{\"sel\":");
    // 1048577 is one byte over the limit. Far fewer bytes follow than announced, so the length
    // alone has to lead to Bad and not to NeedMore.
    QTest::newRow("length past the limit") << header(1024 * 1024 + 1) + QByteArray(64, 'x');
}

void TstTaskFrameCodec::next_refusesBrokenFrames()
{
    QFETCH(QByteArray, bytes);
    TaskFrameCodec codec;
    // A good frame after the broken one must not be read: the stream is out of step.
    codec.append(bytes + TaskFrameCodec::encode(request()));
    QJsonObject message;
    QString error;
    QCOMPARE(codec.next(&message, &error), TaskFrameCodec::Result::Bad);
    QVERIFY(!error.isEmpty());
    // The message stays empty and the buffer is emptied, so the good frame behind the broken one
    // cannot be read later either.
    QVERIFY(message.isEmpty());
    QCOMPARE(codec.bufferedBytes(), 0);
}

void TstTaskFrameCodec::next_refusesOversizeBeforeItsBodyArrives()
{
    // A hostile or corrupt length must not make the reader buffer gigabytes first.
    TaskFrameCodec codec;
    codec.append(header(0xffffffffu));
    QString error;
    // Four bytes have arrived; NeedMore here would mean waiting for a body of 4294967295 bytes. No
    // message is produced, so none needs to be passed in.
    QCOMPARE(codec.next(nullptr, &error), TaskFrameCodec::Result::Bad);
    QVERIFY2(error.contains("exceeds"), qPrintable(error));
}

void TstTaskFrameCodec::limit_oneMebibyteIsTheLargestFrame()
{
    // The empty object {"s":""} takes 8 bytes and the letter a needs no escaping, so n letters
    // make a body of n + 8 bytes. At a limit of 1048576 the largest text has 1048568 letters.
    const int overhead = int(QByteArray("{\"s\":\"\"}").size());
    const QJsonObject largest{{"s", QString(int(TaskFrameCodec::kMaxFrameBytes) - overhead, 'a')}};
    const QJsonObject tooLarge{{"s", QString(int(TaskFrameCodec::kMaxFrameBytes) - overhead + 1, 'a')}};

    const QByteArray frame = TaskFrameCodec::encode(largest);
    // The limit counts the body alone; the four bytes of length come on top.
    QCOMPARE(frame.size(), 4 + int(TaskFrameCodec::kMaxFrameBytes));
    // One byte over the limit gives an empty array instead of a frame that the other side would
    // refuse.
    QVERIFY(TaskFrameCodec::encode(tooLarge).isEmpty());

    TaskFrameCodec codec;
    codec.append(frame);
    QJsonObject message;
    QCOMPARE(codec.next(&message), TaskFrameCodec::Result::Frame);
    QCOMPARE(message, largest);
}

QTEST_GUILESS_MAIN(TstTaskFrameCodec)
#include "tst_taskframecodec.moc"
