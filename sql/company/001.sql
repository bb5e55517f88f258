-- The company's service journal, version 1: every technician's records,
-- kept configurations and function-test curves in one database.
-- Applied by zor-cli company init in one transaction, as the company's
-- administrator role (the owner of schema zor).
--
-- Technicians (logins granted zor_technician) may insert and read, never
-- update or delete: a correction is a new record that names the one it
-- corrects. Who sent a row and when the server took it are set by the
-- server, whatever the row says.

CREATE SCHEMA IF NOT EXISTS zor;

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zor_technician') THEN
    CREATE ROLE zor_technician NOLOGIN;
  END IF;
END
$$;

CREATE TABLE zor.records (
  seq bigserial NOT NULL UNIQUE,
  uid uuid PRIMARY KEY,
  sender text NOT NULL,
  received timestamptz NOT NULL,
  corrects uuid REFERENCES zor.records (uid),
  content_hash text NOT NULL,
  unix_time bigint NOT NULL,
  local_text text NOT NULL,
  technician text, site text, model text,
  serial integer NOT NULL,
  firmware text, address integer, gas text, unit text, range_text text,
  operation text NOT NULL, kind integer NOT NULL,
  success boolean NOT NULL, result text, stopped_at text,
  details text, readings text,
  finished boolean NOT NULL, confirmed text);
CREATE INDEX records_serial ON zor.records (serial, unix_time);
CREATE INDEX records_site ON zor.records (site);
CREATE INDEX records_sender ON zor.records (sender);

-- The configurations take their places from the records' sequence: one
-- order over both, the order a laptop pulls them in.
CREATE TABLE zor.configurations (
  seq bigint NOT NULL UNIQUE DEFAULT nextval('zor.records_seq_seq'),
  uid uuid PRIMARY KEY,
  sender text NOT NULL,
  received timestamptz NOT NULL,
  record uuid REFERENCES zor.records (uid),
  serial integer NOT NULL,
  unix_time bigint NOT NULL,
  local_text text NOT NULL,
  state integer NOT NULL,
  text text NOT NULL,
  file text);
CREATE INDEX configurations_serial ON zor.configurations (serial, state, unix_time);

CREATE TABLE zor.test_curves (
  uid uuid PRIMARY KEY,
  record uuid NOT NULL REFERENCES zor.records (uid),
  sender text NOT NULL,
  received timestamptz NOT NULL,
  points text NOT NULL);
CREATE INDEX test_curves_record ON zor.test_curves (record);

-- Per detector: its newest model and site, and per kind of operation its
-- newest success; kept by the server as records come, so that the due list
-- of the whole company reads one row per detector, not every record.
CREATE TABLE zor.detectors (
  serial integer PRIMARY KEY,
  model text,
  site text,
  newest bigint NOT NULL);
CREATE TABLE zor.last_success (
  serial integer NOT NULL,
  kind integer NOT NULL,
  unix_time bigint NOT NULL,
  PRIMARY KEY (serial, kind));

CREATE FUNCTION zor.stamp() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.sender := session_user;
  NEW.received := now();
  -- The place in the server's order is the server's too: a row sent with a
  -- place far ahead would make every laptop pull past the rows after it.
  IF TG_TABLE_NAME <> 'test_curves' THEN
    NEW.seq := nextval('zor.records_seq_seq');
  END IF;
  RETURN NEW;
END
$$;

CREATE FUNCTION zor.summarize() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = zor, pg_temp AS $$
BEGIN
  INSERT INTO zor.detectors AS d (serial, model, site, newest)
    VALUES (NEW.serial, NEW.model, NEW.site, NEW.unix_time)
    ON CONFLICT (serial) DO UPDATE SET
      model = CASE WHEN EXCLUDED.newest >= d.newest THEN EXCLUDED.model ELSE d.model END,
      site = CASE WHEN EXCLUDED.newest >= d.newest AND COALESCE(EXCLUDED.site, '') <> '' THEN EXCLUDED.site ELSE d.site END,
      newest = GREATEST(d.newest, EXCLUDED.newest);
  IF NEW.success AND NEW.finished THEN
    INSERT INTO zor.last_success AS l (serial, kind, unix_time)
      VALUES (NEW.serial, NEW.kind, NEW.unix_time)
      ON CONFLICT (serial, kind) DO UPDATE SET unix_time = GREATEST(l.unix_time, EXCLUDED.unix_time);
  END IF;
  RETURN NULL;
END
$$;

CREATE TRIGGER records_stamp BEFORE INSERT ON zor.records FOR EACH ROW EXECUTE FUNCTION zor.stamp();
CREATE TRIGGER configurations_stamp BEFORE INSERT ON zor.configurations FOR EACH ROW EXECUTE FUNCTION zor.stamp();
CREATE TRIGGER test_curves_stamp BEFORE INSERT ON zor.test_curves FOR EACH ROW EXECUTE FUNCTION zor.stamp();
CREATE TRIGGER records_summarize AFTER INSERT ON zor.records FOR EACH ROW EXECUTE FUNCTION zor.summarize();

REVOKE ALL ON FUNCTION zor.summarize() FROM PUBLIC;
GRANT USAGE ON SCHEMA zor TO zor_technician;
GRANT SELECT, INSERT ON zor.records, zor.configurations, zor.test_curves TO zor_technician;
GRANT SELECT ON zor.detectors, zor.last_success, zor.schema_version TO zor_technician;
GRANT USAGE ON SEQUENCE zor.records_seq_seq TO zor_technician;
