/*
 * Keeps the table of subcommands and carries out the `list` one. A table entry joins a
 * subcommand's usage line and help texts, its options and its file arguments to the handler that
 * runs it. The `list` handler checks its option first, then takes one Session through acquiring
 * and the limits check, turns the result into a Table and writes that last. Errors are thrown and
 * nothing here catches them, so a run that fails before the last step puts no partial table on the
 * output.
 */
#include "commands.h"
#include "runlogfolder.h"

#include "table.h"

#include <QElapsedTimer>

namespace cli {

// Entries are filled by position: name, usage, one-line summary, full help, options, file
// arguments, handler. An option is its name, the name of its value and its help; switches such as
// --all or --vba leave the value name empty. A handler looks its options up by the same text, for
// example "format" in runList, so a name changed here has to change in the handler too.
const QList<Command>& commands()
{
    // Built once, on the first call, and alive until the program ends, which is why a reference
    // can be returned. TARNWICK_RUN_LOG_FOLDER is glued into the help texts by literal
    // concatenation, so it must stay a string literal macro; a QString constant would not compile
    // there.
    static const QList<Command> all = {
        {QStringLiteral("list"), QStringLiteral("list [--format tsv|json]"),
         QStringLiteral("取得して、一覧の図面を図面範囲・縮尺・表題欄の値とともに出力します。"),
         QStringLiteral("動いている CAD ホストにつなぎ、ウィンドウの 取得 と同じ設定ファイルと定義ファイルで取得して、\n"
                        "一覧の図面を 1 つ 1 行、グリッドの順に出力します: No.、ファイル名、Lim W、Lim H、at A3、at A4、\n"
                        "SHEET、PAGE、定義ごとに 1 列、フォルダー (folder)、それから \"limits\": ok、outside (図面の描くものの\n"
                        "一部が図面範囲の外にあり、\"at A3\" の縮尺で用紙上 1 mm を超えてはみ出すため、印刷すると切れる)、\n"
                        "empty、unknown のどれか、そして \"extents\": 描かれたものの xmin,ymin,xmax,ymax。数値はどのロケール\n"
                        "でも \".\" を使います。TSV は UTF-8 で、見出しが 1 行あります。TAB、引用符、改行を含むフィールドは\n"
                        "表計算ソフトが読めるように引用符で囲みます。"),
         {{QStringLiteral("format"), QStringLiteral("tsv|json"), QStringLiteral("出力の形式 (既定は tsv)。")}},
         {},
         runList},
        {QStringLiteral("plot"),
         QStringLiteral("plot [--printer NAME] [--paper NAME] [--style NAME] [--rows LIST | --all] [--layout NAME]\n"
                        "     [--pdf FILE.pdf] [--vba] [--dry-run [--preview FOLDER [--preview-size WxH]]]"),
         QStringLiteral("取得して、選んだ図面をウィンドウの 印刷 と同じように印刷し、結果を出力します。"),
         QStringLiteral("list と同じように取得し、プリンター、用紙、印刷スタイルをウィンドウと同じように選び (保存された\n"
                        "LastPrinter と LastCtbStb、\"A4\" を含む最初の用紙。オプションで指定したときはそれ)、一覧のすべての\n"
                        "図面か、--rows の行 (tarnwick list の順の位置) を、その順に印刷します。印刷時に実行するファイルと\n"
                        "コマンドは設定ファイルから取ります。図面ごとに送ったものと結果を出力し、\n"
                        TARNWICK_RUN_LOG_FOLDER "plot-runs.tsv に書き足して、失敗した図面があれば 1 で終わります。"),
         {{QStringLiteral("printer"), QStringLiteral("NAME"), QStringLiteral("印刷するプリンター (デバイス)。")},
          {QStringLiteral("paper"), QStringLiteral("NAME"), QStringLiteral("用紙の名前。\"A4\" を含むと \"at A4\" の縮尺を使います。")},
          {QStringLiteral("style"), QStringLiteral("NAME"), QStringLiteral("印刷スタイル テーブル。")},
          {QStringLiteral("rows"), QStringLiteral("LIST"), QStringLiteral("印刷する行。例: 1,3-5 (既定: すべて)。")},
          {QStringLiteral("all"), QString(), QStringLiteral("一覧のすべての図面を印刷します (既定)。")},
          {QStringLiteral("pdf"), QStringLiteral("FILE.pdf"),
           QStringLiteral("ホストの PDF デバイスで 1 つの PDF に印刷します。図面ごとに 1 ページとしおり 1 つ。\n"
                          "失敗した図面があれば、残りは FILE.partial.pdf に入ります。図面、図面へのリンク、\n"
                          "新しいファイルでも普通のファイルでもないものは、何も印刷する前に断ります。")},
          {QStringLiteral("preview"), QStringLiteral("FOLDER"),
           QStringLiteral("--dry-run と: ホストが各図面を印刷するとおりに (--layout も) 描き、1 つ 1 枚の PNG を\n"
                          "FOLDER に書きます。図面であるか図面につながる名前の画像は断ります。")},
          {QStringLiteral("preview-size"), QStringLiteral("WxH"),
           QStringLiteral("プレビューの最大の大きさ (ピクセル、既定 1024x1024)。")},
          {QStringLiteral("layout"), QStringLiteral("NAME"),
           QStringLiteral("各図面のモデル空間の代わりに、この名前のペーパー空間レイアウトを印刷します。")},
          {QStringLiteral("vba"), QString(), QStringLiteral("PLOT の代わりにホストの印刷オブジェクトで印刷します。")},
          {QStringLiteral("dry-run"), QString(),
           QStringLiteral("送るはずのコマンド文字列を出力し、何も送りません。各図面の結果は、\n"
                          "印刷なら \"done\" のところが \"would plot\" になります。")}},
         {},
         runPlot},
        {QStringLiteral("choices"), QStringLiteral("choices [--printer NAME]"),
         QStringLiteral("plot が使えるプリンター、用紙、印刷スタイル テーブルを出力します。"),
         QStringLiteral("plot と同じように取得し、TSV で 1 行に 1 つ、プリンター、選ばれたプリンター (または\n"
                        "--printer NAME) の用紙、印刷スタイル テーブルを出力します。plot がいま選ぶもの (保存された\n"
                        "LastPrinter と LastCtbStb、\"A4\" を含む最初の用紙) には \"*\" が付きます。ホスト自身のデバイス\n"
                        "(PDF デバイス) もプリンターです。一覧を作れないとき (プリンターが 1 つもないなど) は理由を言い、\n"
                        "1 で終わります。"),
         {{QStringLiteral("printer"), QStringLiteral("NAME"), QStringLiteral("このプリンターの用紙を出力します。")}},
         {},
         runChoices},
        {QStringLiteral("export"), QStringLiteral("export FILE.tsv"),
         QStringLiteral("取得して、表計算ソフト向けに図面情報のグリッドを TSV ファイルに書きます。"),
         QStringLiteral("取得 と同じように取得し、図面情報のグリッドを FILE.tsv (\"-\": 標準出力) に書きます: 見出し行、\n"
                        "続いて No.、ファイル名、定義ごとに 1 列、フォルダー。UTF-8 (BOM なし)、改行は LF。TAB、引用符、\n"
                        "改行を含むフィールドは引用符で囲みます。ファイルに書いたときは、何件の図面をどこに書いたかを\n"
                        "標準エラーに出します。図面である、または図面につながる FILE.tsv (名前、中身、開いている図面と\n"
                        "して) は断ります。"),
         {},
         {QStringLiteral("FILE.tsv")},
         runExport},
        {QStringLiteral("update"), QStringLiteral("update FILE.tsv [--dry-run] [--save]"),
         QStringLiteral("TSV ファイルの表題欄の値を開いている図面に書き込みます。"),
         QStringLiteral("取得し、ファイルの値を、ファイル名とフォルダーが同じ図面情報のグリッドの行に入れ (列は見出し\n"
                        "で、export が書くとおりに対応させます)、更新 と同じように書き戻します: 図面の値と違う値だけ。\n"
                        "図面ごとに 1 行と、書いた値 (タグ: 古い値 → 新しい値) を出力します。一覧の図面のないファイルの\n"
                        "行と、知らない列は標準エラーに出します (一覧になく、ファイルも名前を挙げていない開いている図面は\n"
                        "出しません)。ファイルは UTF-8 (BOM のあるなし)、BOM のある UTF-16、CP932 のどれでもよく、\n"
                        "改行は CR LF でも LF でも、フィールドは引用符で囲んでもかまいません。\n"
                        "実行は " TARNWICK_RUN_LOG_FOLDER "update-runs.tsv に記録します。"),
         {{QStringLiteral("dry-run"), QString(),
           QStringLiteral("変わるものを出力し (結果 \"would change\")、何も書きません。")},
          {QStringLiteral("save"), QString(), QStringLiteral("そのあと、変わった図面をホストで保存します。")}},
         {QStringLiteral("FILE.tsv")},
         runUpdate},
    };
    return all;
}

// Ends with kExitOk once the table is written: drawings whose limits are bad show in the table but
// do not change the exit code.
int runList(const Invocation& inv)
{
    // The tsv default is applied only when the option is absent. An empty value, as in
    // `--format=`, counts as set and is refused by the check below.
    const QString format = inv.options.isSet(QStringLiteral("format")) ? inv.options.value(QStringLiteral("format"))
                                                                        : QStringLiteral("tsv");
    // The comparison is case-sensitive, so "JSON" is refused. Checking before the Session exists
    // means a mistyped format neither reads the setting files nor contacts the host.
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("--format には tsv か json を指定します ('%1' ではなく)").arg(format)};
    const Context& ctx = inv.context;
    // The callback is optional, and calling an empty std::function would throw, hence the test.
    auto mark = [&ctx](const char* phase) {
        if (ctx.mark)
            ctx.mark(phase);
    };
    // The connector and the error stream are dereferenced here and must be set; the printers may
    // be null. The constructor reads the setting files, so that work falls in the "settings"
    // phase.
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    mark("settings");
    // The returned flag reports only on the plot choices, which this table does not need. A host
    // that cannot be reached or that fails throws CommandError instead and ends the command here.
    session.acquire();
    mark("acquisition");
    // Must follow acquire, since it goes over the rows that acquire put in the list. The result
    // stays in the session.
    session.checkLimits();
    mark("limits");
    // Both formats are written from this one table. Building it comes after the "limits" mark, so
    // its time counts towards "output".
    const Table table = drawingTable(session);
    // Only the two checked formats get this far, so the other branch is tsv.
    if (format == QLatin1String("json"))
        writeJson(*ctx.out, table);
    else
        writeTsv(*ctx.out, table);
    mark("output");
    return kExitOk;
}

} // namespace cli
