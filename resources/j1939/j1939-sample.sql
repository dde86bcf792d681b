-- A small sample of public J1939 definitions: the parameter groups and parameters that the
-- tests use and that the program's parameter picker shows when no other database is
-- installed. The build makes "Data.jxr" beside the program from this script.
CREATE TABLE J1939_PGNs (
    PGN INTEGER PRIMARY KEY,
    Name TEXT,
    Description TEXT
);
CREATE TABLE J1939_SPNs (
    PGN INTEGER,
    SPN INTEGER,
    Name TEXT,
    Unit TEXT,
    Description TEXT,
    Position INTEGER,
    Length INTEGER,
    Gain REAL,
    Offset REAL,
    Min REAL,
    Max REAL,
    PRIMARY KEY (PGN, SPN)
);
INSERT INTO J1939_PGNs VALUES
    (61444, 'Electronic Engine Controller 1', 'Engine speed and torque, sent every 10 to 50 ms depending on engine speed.'),
    (65262, 'Engine Temperature 1', 'Coolant, fuel and oil temperatures of the engine, sent once a second.'),
    (65265, 'Cruise Control/Vehicle Speed', 'Wheel-based vehicle speed and the state of the cruise control.');
INSERT INTO J1939_SPNs VALUES
    (61444, 190, 'Engine Speed', 'rpm', 'Actual engine speed, averaged over the minimum crankshaft angle.', 24, 16, 0.125, 0, 0, 8031.875),
    (61444, 513, 'Actual Engine - Percent Torque', '%', 'Calculated output torque of the engine in percent of the reference torque.', 16, 8, 1, -125, -125, 125),
    (61444, 899, 'Engine Torque Mode', '', 'State that currently controls the engine torque.', 0, 4, 1, 0, 0, 0),
    (65262, 110, 'Engine Coolant Temperature', '°C', 'Temperature of the liquid in the engine cooling system.', 0, 8, 1, -40, -40, 210),
    (65262, 175, 'Engine Oil Temperature 1', '°C', 'Temperature of the engine lubricant.', 16, 16, 0.03125, -273, -273, 1734.96875),
    (65265, 84, 'Wheel-Based Vehicle Speed', 'km/h', 'Vehicle speed calculated from the wheel speeds.', 8, 16, 0.00390625, 0, 0, 250.996);
