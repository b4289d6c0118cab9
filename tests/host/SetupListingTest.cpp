// What the set-up commands read from the plant and how they lay it out, on
// the demo plant.

#include "setup/SetupListing.h"
#include "setup/PlantSetup.h"
#include "setup/TextColumns.h"

#include "support/PlantFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test takes its rows from the database through setup::readLines or setup::readStations.
// Tests that run an UPDATE through exec count on the next test finding the demo rows unchanged:
// one switches the scale to 'S', and a later one expects 'I' again.
class SetupListingTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }

    // The paths only have to come back as text in the listing. The serial override decides how a
    // port is explained: COM1 has an entry and shows as "([serial] COM1)", while COM4 has none and
    // is reported from the built-in table.
    setup::LocalSettings local() const
    {
        setup::LocalSettings l;
        l.settingsPath = QStringLiteral("/etc/producao.ini");
        l.tagMapPath = QStringLiteral("/etc/asuan-tags.ini");
        l.serial.setOverrides({{QStringLiteral("COM1"), QStringLiteral("/dev/ttyACM0")}});
        return l;
    }

    // The listing's row that starts with the cells, blanks collapsed.
    static QString row(const QString &listing, const QString &start)
    {
        // simplified() trims the line and turns each run of blanks into one space, so the expected
        // rows do not depend on column widths. The first match wins, so start has to single out
        // one row: "1 " keeps its blank so that it could not match an id such as 10.
        for (const QString &line : listing.split(QLatin1Char('\n'))) {
            const QString simple = line.simplified();
            if (simple.startsWith(start))
                return simple;
        }
        // No match gives an empty string, so the comparison in the test fails and shows the row
        // that was expected.
        return {};
    }
};

TEST_F(SetupListingTest, ReadsTheDemoLinesAsStored)
{
    const QList<setup::LineSetup> lines = setup::readLines();
    // An assertion that stops the test, because the loop below indexes four entries.
    ASSERT_EQ(lines.size(), 4);
    // The fourth line has no supplier. Qt compares a null and an empty QString as equal, so either
    // one passes.
    const QStringList suppliers{QStringLiteral("Aplipack"), QStringLiteral("Torfresma"),
                                QStringLiteral("Asuan"), QString()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].id, i + 1);
        EXPECT_EQ(lines[i].supplier, suppliers[i]);
        EXPECT_EQ(lines[i].host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(lines[i].port, 9101 + i);
        EXPECT_EQ(lines[i].company, 1);
        EXPECT_TRUE(lines[i].active);
        EXPECT_TRUE(lines[i].automated);
    }
    EXPECT_EQ(lines[1].description, QStringLiteral("LINHA 2 - ESTEIRA TORFRESMA"));
}

TEST_F(SetupListingTest, ReadsTheDemoWorkstationWithItsScale)
{
    const QList<setup::StationSetup> stations = setup::readStations();
    // Must hold before first() is called, which needs a list that is not empty.
    ASSERT_EQ(stations.size(), 1);
    const setup::StationSetup &s = stations.first();
    EXPECT_EQ(s.name, QStringLiteral("DEMO"));
    EXPECT_EQ(s.company, 1);
    EXPECT_EQ(s.printer1, QStringLiteral("socket://127.0.0.1:9100"));
    // This is the stored name and not /dev/ttyACM0. readStations is not given the local settings;
    // ports are mapped to devices only when stationsListing lays them out.
    EXPECT_EQ(s.readerPort, QStringLiteral("COM1"));
    EXPECT_EQ(s.tagServer, QStringLiteral("127.0.0.1:9103"));
    EXPECT_EQ(s.tagRead, QStringLiteral("ESTEIRA.DADOS"));
    EXPECT_FALSE(s.withoutSerialPort);
    ASSERT_EQ(s.scales.size(), 1);
    // The result may hold nothing, so it is checked before it is dereferenced.
    const auto scale = s.defaultScale();
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->communication, QStringLiteral("I"));
    EXPECT_EQ(scale->ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(scale->ipPort, 9105);

    // Company and name must both match, and the name is compared with its case: company 2 does not
    // have DEMO, and "demo" is not DEMO.
    EXPECT_TRUE(setup::findStation(stations, 1, QStringLiteral("DEMO")));
    EXPECT_FALSE(setup::findStation(stations, 2, QStringLiteral("DEMO")));
    EXPECT_FALSE(setup::findStation(stations, 1, QStringLiteral("demo")));
}

TEST_F(SetupListingTest, ItemPortFallsBackToTheWorkstations)
{
    // The port goes on the workstation's record first, while the item still has none of its own,
    // so the first read has to return COM3.
    exec(QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA = 'COM3'"));
    // The demo scale is stored as 'I', for which the listing shows IP and IP_PORTA. With 'S' it
    // shows PORTA, which the last check here needs.
    exec(QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'S'"));
    EXPECT_EQ(setup::readStations().first().scales.first().port, QStringLiteral("COM3"));
    // With both records filled the item's port wins: COM4 is read although the workstation still
    // says COM3.
    exec(QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = 'COM4'"));
    EXPECT_EQ(setup::readStations().first().scales.first().port, QStringLiteral("COM4"));
    // The stations are read again after the updates. COM4 is not among the overrides in local(),
    // so the row gives the built-in device and names the key that would change it.
    EXPECT_EQ(row(setup::stationsListing(setup::readStations(), local()),
                  QStringLiteral("DEMO 1 scale 1")),
              QStringLiteral("DEMO 1 scale 1 (default) COMUNICACAO S: PORTA COM4 /dev/ttyUSB1 "
                             "(built-in table; [serial] COM4= changes it)"));
}

TEST_F(SetupListingTest, LinesListingSaysHowTheStationReachesEachController)
{
    const QString listing = setup::linesListing(setup::readLines(), setup::readStations(),
                                                QStringLiteral("DEMO"), local());
    // Checked on the raw text, because row() would collapse the two blanks that separate the
    // columns.
    EXPECT_TRUE(listing.startsWith(QStringLiteral("ID  DESCRIPTION ")));
    // The program opens the connection to this controller, so the stored host and port are shown
    // as they are. The star after DEMO marks the station passed as the third argument.
    EXPECT_EQ(row(listing, QStringLiteral("1 ")),
              QStringLiteral("1 LINHA 1 - ESTEIRA APLIPACK \"Aplipack\" Aplipack 127.0.0.1:9101 "
                             "connects yes DEMO*"));
    EXPECT_EQ(row(listing, QStringLiteral("2 ")),
              QStringLiteral("2 LINHA 2 - ESTEIRA TORFRESMA \"Torfresma\" Torfresma *:9102 "
                             "listens yes DEMO*"));
    EXPECT_EQ(row(listing, QStringLiteral("3 ")),
              QStringLiteral("3 LINHA 3 - ESTEIRA ASUAN \"Asuan\" Asuan station's "
                             "PLC_TAG_SERVER tag client yes DEMO*"));
    // Without a supplier the line counts as reader and scale, and dashes replace the address and
    // the connection.
    EXPECT_EQ(row(listing, QStringLiteral("4 ")),
              QStringLiteral("4 LINHA 4 - LEITOR E BALANCA - reader and scale - - yes DEMO*"));

    // Another station is not marked; a misspelt supplier and an inactive
    // line show what the worker and the console make of them.
    exec(QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET FORNECEDOR_ESTEIRA_AUTOMAT = "
                        "'torfresma', ATIVA = 0 WHERE ID_LINHA_PRODUCAO = 2"));
    // Supplier names are matched with their case, so 'torfresma' is treated like a line without a
    // known supplier, yet it is still quoted as stored.
    const QString changed = setup::linesListing(setup::readLines(), setup::readStations(),
                                                QStringLiteral("OUTRA"), local());
    EXPECT_EQ(row(changed, QStringLiteral("2 ")),
              QStringLiteral("2 LINHA 2 - ESTEIRA TORFRESMA \"torfresma\" reader and scale - - "
                             "no: ATIVA = 0 DEMO"));
    // OUTRA has no row in the demo plant; its name is shown all the same, and DEMO loses its star.
    EXPECT_TRUE(changed.contains(QStringLiteral("this station, OUTRA")));
}

TEST_F(SetupListingTest, StationsListingShowsStoredNamesBesideTheirMapping)
{
    const QString listing = setup::stationsListing(setup::readStations(), local());
    EXPECT_EQ(row(listing, QStringLiteral("DEMO 1 label printer")),
              QStringLiteral("DEMO 1 label printer PORTA_IMPRESSORA_1 socket://127.0.0.1:9100 "
                             "127.0.0.1:9100 (network printer)"));
    EXPECT_EQ(
        row(listing, QStringLiteral("DEMO 1 reader")),
        QStringLiteral("DEMO 1 reader PORTA_LEITOR COM1 (SERIAL) /dev/ttyACM0 ([serial] COM1)"));
    EXPECT_EQ(row(listing, QStringLiteral("DEMO 1 scale 1")),
              QStringLiteral("DEMO 1 scale 1 (default) COMUNICACAO I: IP, IP_PORTA 127.0.0.1:9105 "
                             "TCP 127.0.0.1:9105"));
    EXPECT_EQ(row(listing, QStringLiteral("DEMO 1 tag server")),
              QStringLiteral("DEMO 1 tag server PLC_TAG_SERVER 127.0.0.1:9103 Modbus TCP (port "
                             "502 when none)"));
    // Only the end of the row is checked: the path comes from the local settings and not from the
    // plant.
    EXPECT_TRUE(row(listing, QStringLiteral("DEMO 1 tags"))
                    .endsWith(QStringLiteral("tag map /etc/asuan-tags.ini")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Settings: /etc/producao.ini")));

    // local() maps no printers, so LPT1 cannot be resolved and the row has to name the missing
    // key.
    exec(QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'LPT1'"));
    EXPECT_EQ(row(setup::stationsListing(setup::readStations(), local()),
                  QStringLiteral("DEMO 1 label printer")),
              QStringLiteral("DEMO 1 label printer PORTA_IMPRESSORA_1 LPT1 not mapped: needs "
                             "[printers] LPT1="));
}

// Columns are as wide as their longest cell plus two blanks. NAME is 6 wide because of "longer",
// so "x" is followed by 5 blanks of padding and 2 of gap. The last column gets no padding, which
// is why "END" and "y" end their lines without trailing blanks.
TEST(TextColumnsTest, AlignsEachColumnToItsWidestCell)
{
    setup::TextColumns t({QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("END")});
    t.add({QStringLiteral("10"), QStringLiteral("x"), QStringLiteral("last")});
    t.add({QStringLiteral("2"), QStringLiteral("longer"), QStringLiteral("y")});
    EXPECT_EQ(t.text(), QStringLiteral("ID  NAME    END\n"
                                       "10  x       last\n"
                                       "2   longer  y\n"));
}

} // namespace
