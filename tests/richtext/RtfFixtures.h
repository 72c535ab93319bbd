/*
 * Builds complete rich text files as byte arrays, so the tests need no data files on disk. The
 * markup is fixed text, and the PNG and JPEG data are encoded at run time by imageHex and spliced
 * in between the string literals. The tests look for exact numbers and words from these strings,
 * such as cell edges, paper sizes and placeholders, so a change here needs the matching change in
 * the expectations. The functions are inline because more than one test source includes the
 * header.
 */
#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

// Hand-written rich text files for the tests: the program's own template with every element
// it reads, and files written the way other word processors write them.
namespace RtfFixtures {

// Encodes a one-colour picture in memory and returns it as hex digits, the form in which RTF
// carries picture data when no \bin is used. The format name goes straight to QImage::save; a
// format Qt has no writer for gives an empty result and no error.
inline QByteArray imageHex(const char* format, int w, int h, QColor color)
{
    // The constructor leaves the pixels uninitialised, so the fill that follows is needed for a
    // picture that is the same on each run.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes only to a device that is open for writing. QBuffer writes through to
    // bytes, so the data is there without a close.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // toHex gives two lower-case digits per byte with no separators or line breaks, so the result
    // can stand directly before the closing brace of a \pict group.
    return bytes.toHex();
}

// Every element of the subset the program reads and writes.
inline QByteArray fullTemplate()
{
    return QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n"
               "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
               "{\\colortbl;\\red0\\green0\\blue0;\\red240\\green240\\blue240;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
               "{\\info{\\title Rechnung}{\\author Depot}}\r\n"
               "\\paperw11900\\paperh16800\\margl850\\margr850\\margt992\\margb992\r\n"
               "{\\header \\pard\\qc\\plain\\f0\\fs16 Kopfzeile\\par}\r\n"
               "{\\footerl \\pard\\qc\\plain\\f0\\fs16 Seite {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\r\n"
               "\\pard\\qr\\plain\\f0\\fs20 Rechnung Nr. %Rechnungs{\\b Nr}%\\par\r\n"
               "\\pard\\li567\\ri283\\fi-283\\sb120\\sa60\\sl360\\slmult1\\plain\\f1\\fs24 Gr\\'fc\\'dfe: \\'80 \\u8364\\'80 "
               "{\\i kursiv} {\\ul unter}{\\ulnone  normal} {\\strike durch} {\\cf3 rot} {\\cb4 gelb} {\\highlight4 mark} "
               "\\{ \\} \\\\ a\\~b\\tab c\\line d \\uc2\\u20013\\'3f\\'3f!\\par\r\n"
               "\\pard\\tx1000\\tqr\\tx5000\\tqc\\tx7000\\tqdec\\tx9000\\plain\\f0\\fs20 %Summe%\\tab x\\tab y\\tab 1,5\\par\r\n"
               "{\\pntext\\f0\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}\\pard\\plain Punkt eins\\par\r\n"
               "{\\pntext\\f0\\'95\\tab}\\pard\\plain Punkt zwei\\par\r\n"
               "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}\\pard\\plain Nummer eins\\par\r\n"
               "{\\listtext 2.\\tab}\\pard\\plain Nummer zwei\\par\r\n"
               "\\trowd\\trgaph70\\trleft0\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
               "\\clbrdrr\\brdrs\\brdrw10\\cellx2000\\clcbpat2\\cellx5000\\cellx9000\r\n"
               "\\pard\\intbl\\plain %Datum%\\cell\\pard\\intbl\\qr %Menge%\\cell\\pard\\intbl Liter\\cell\\row\r\n"
               "\\trowd\\trgaph70\\trleft0\\clcbpat2\\cellx2000\\clcbpat2\\cellx5000\\clcbpat2\\cellx9000\r\n"
               "\\pard\\intbl Gruppe\\cell 12\\cell x\\par zweite\\cell\\row\r\n"
               "\\pard\\plain\\page Neue Seite\\par\r\n"
               "\\pard\\plain{\\*\\shppict{\\pict\\picwgoal600\\pichgoal300\\picscalex50\\picscaley50\\pngblip ")
        + imageHex("PNG", 8, 4, Qt::red)
        + "}}{\\nonshppict{\\pict\\wmetafile8\\picw10\\pich10 0102}}\\par\r\n"
          "{\\pict\\jpegblip\\picw4\\pich4 "
        + imageHex("JPEG", 4, 4, Qt::blue)
        + "}\\par\r\n"
          "{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 0a0b0c}\\par\r\n"
          "Ende}";
}

// An invoice template as a big word processor writes it: style sheet, document info, list
// tables, a picture in both forms, fields, headers and footers, generator and revision marks.
inline QByteArray foreignTemplate()
{
    // Two orderings here differ from the own template. The cell texts come before the \trowd that
    // defines their row, so a reader has to apply the edges 2912, 5933 and 8954 to cells it has
    // already read. The placeholder %Vorname% is split over two runs, the second of them bold.
    // Groups opened by \* hold words such as the generator name that must stay out of the text,
    // yet \*\shppict, opened the same way, holds the picture that must be read.
    return QByteArray(
               "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch31506\\deflang1031"
               "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
               "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}"
               "{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}}\r\n"
               "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red217\\green217\\blue217;}\r\n"
               "{\\*\\defchp \\f31506\\fs22 }{\\*\\defpap \\ql \\li0\\ri0\\sa160\\sl259\\slmult1 }\r\n"
               "{\\stylesheet{\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\f31506\\fs22 \\snext0 \\sqformat \\spriority0 Normal;}"
               "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}\r\n"
               "{\\*\\listtable{\\list\\listtemplateid-1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}"
               "{\\listname ;}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\r\n"
               "{\\*\\rsidtbl \\rsid1\\rsid2}{\\*\\generator Microsoft Word 16.0;}"
               "{\\info{\\title Rechnungsvorlage}{\\author M\\'fcller}{\\creatim\\yr2023\\mo1\\dy2}}\r\n"
               "{\\*\\xmlnstbl {\\xmlns1 http://example.invalid/x}}\r\n"
               "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417\\margb1134\\gutter0\\ltrsect\r\n"
               "\\widowctrl\\ftnbj\\aenddoc\\formshade\\sectd \\linex0\\headery708\\footery708\\sectdefaultcl\r\n"
               "{\\headerr \\ltrpar \\pard\\plain \\ltrpar\\s15\\qr \\f1\\fs18 {\\rtlch \\ltrch\\insrsid1 Tankdienst GmbH}"
               "{\\rtlch\\ltrch\\insrsid1 \\par }}\r\n"
               "{\\footerr \\ltrpar \\pard\\plain \\qc {\\field{\\*\\fldinst {\\rtlch PAGE }}{\\fldrslt {\\rtlch\\lang1024 1}}}\\par }\r\n"
               "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}\r\n"
               "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
               "\\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f1\\fs22\\lang1031\\langfe1033\\cgrid\\langnp1031\\langfenp1033 "
               "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 %Vor}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\insrsid2 name}"
               "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 % %Name%}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 \\par }\r\n"
               "{\\*\\bkmkstart Anschrift}{\\*\\bkmkend Anschrift}\r\n"
               "\\pard \\ltrpar\\ql \\li0\\ri0\\sa160\\widctlpar\\tqr\\tx8505\\wrapdefault {\\rtlch \\ltrch\\insrsid1 Datum:\\tab %Heute%\\par }\r\n"
               "{\\listtext\\pard\\plain\\ltrpar \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f3\\fs22\\insrsid1 \\loch\\af3\\hich\\af3\\dbch\\af31506 \\'b7\\tab}"
               "\\pard \\ltrpar\\ql \\fi-360\\li720\\ri0\\sa160\\widctlpar\\ls1\\ilvl0 {\\rtlch \\ltrch\\insrsid1 Zahlbar sofort\\par }\r\n"
               "\\pard \\ltrpar\\ql \\li0\\ri0\\widctlpar\\intbl\\wrapdefault {\\rtlch \\ltrch\\insrsid1 %Datum%\\cell %Menge%\\cell Liter\\cell }"
               "\\pard \\ltrpar\\ql \\li0\\ri0\\sa160\\widctlpar\\intbl\\wrapdefault {\\rtlch \\ltrch\\insrsid1 "
               "\\trowd \\irow0\\irowband0\\lastrow \\ltrrow\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
               "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth3020 \\cellx2912"
               "\\clvertalt\\clcbpat3\\cltxlrtb\\clftsWidth3\\clwWidth3021 \\cellx5933"
               "\\clvertalt\\cltxlrtb\\clftsWidth3\\clwWidth3021 \\cellx8954\\row }\r\n"
               "\\pard \\ltrpar\\ql \\li0\\ri0\\sa160\\widctlpar\\tqdec\\tx7000\\wrapdefault {\\rtlch \\ltrch\\insrsid1 %GSumme%\\par }\r\n"
               "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}\\picscalex100\\picscaley100\\piccropl0"
               "\\picw212\\pich106\\picwgoal120\\pichgoal60\\pngblip\\bliptag-1{\\*\\blipuid 0123456789abcdef}")
        + imageHex("PNG", 8, 4, Qt::green)
        + "}}{\\nonshppict{\\pict\\picscalex100\\picscaley100\\picw212\\pich106\\picwgoal120\\pichgoal60\\wmetafile8\\bliptag-1 "
          "010009000003}}\\par\r\n"
          "{\\*\\themedata 504b030414}{\\*\\colorschememapping 3c3f786d6c}{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept Normal;}}"
          "{\\*\\datastore 01050000}\r\n"
          "{\\rtlch \\ltrch\\insrsid1 Mit freundlichen Gr\\'fc\\'dfen}\\par }";
}

// A template written by a small editor: no font table entries in groups, no colour table,
// a table at the very start and binary picture data.
inline QByteArray plainEditorFile()
{
    // The length is given because these are raw bytes rather than text: one byte, the three
    // letters and four control bytes make 8. The value must agree with the \bin8 in the string
    // below.
    QByteArray bin("\x89PNG\x0d\x0a\x1a\x0a", 8);
    // After \bin8 and its one delimiting space the next 8 bytes are data, whatever they look like,
    // and the brace behind them closes the \pict group. The bytes include a carriage return and a
    // line feed, which a reader would drop if it took them for markup. No \fs appears, so the text
    // falls back to the RTF default of 24 half-points.
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\fnil Courier New;}\r\n"
                      "\\trowd\\cellx3000\\cellx6000 A\\cell B\\cell\\row\r\n"
                      "\\pard text {\\pict\\wmetafile8\\picw1\\pich1\\bin8 ")
        + bin + "}\\par\r\n}";
}

} // namespace RtfFixtures
