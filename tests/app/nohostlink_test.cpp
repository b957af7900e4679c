// A build without a link to the CAD host says so: the host is not found, for
// that reason, and the window and the command line report it as they report
// a host that is not running.

#include "cli/commandline.h"
#include "formfixture.h"
#include "nohostlink.h"

namespace {

using namespace Qt::StringLiterals;

TEST(NoHostLinkTest, EveryAttachFindsNoHostAndSaysWhy)
{
    NoHostLink link;
    for (int i = 0; i < 2; ++i) {
        const host::Attachment a = link.attach();
        EXPECT_EQ(a.status, host::AttachStatus::NotRunning);
        EXPECT_FALSE(a.app);
        EXPECT_EQ(a.cause, noHostLinkCause());
        EXPECT_TRUE(a.cause.contains(u"リンク"_s)) << a.cause.toStdString();
    }
}

class NoHostLinkFormTest : public FormFixture
{
};

TEST_F(NoHostLinkFormTest, AcquireShowsTheNoHostMessageAndTheCommandLineTheCause)
{
    NoHostLink link;
    // The window: the same box as for a host that is not running.
    FormServices services;
    services.host = &link;
    services.dialogs = &dialogs;
    services.printers = &printers;
    services.programPath = programPath();
    form = std::make_unique<TForm5>(services);
    form->Button1Click();
    EXPECT_EQ(dialogs.messages, QStringList{host::noHostMessage()});

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    cli::Context context;
    context.programPath = programPath();
    context.connector = &link;
    context.out = &outStream;
    context.err = &errStream;
    EXPECT_EQ(cli::run({u"list"_s}, context), cli::kExitFailure);
    errStream.flush();
    EXPECT_TRUE(err.contains(noHostLinkCause())) << err.toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
}

} // namespace
