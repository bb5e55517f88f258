-- The company's service journal, version 2: a correction changes only what
-- a correction may change.
--
-- A correction is the record it corrects as it should read: the same
-- detector, operation, time, outcome, values and readings, with only who
-- did the work, where, a note, the reason and who corrected it changed. The
-- tool makes every correction so; the server refuses any other row that
-- names a record, so that no laptop (an older program, a hand-made row) can
-- make a failed check read as passed or move a check to another day.
-- Its refusals are SQLSTATE ZR001 (a class of this journal's own): the
-- laptop sets the refused record aside and sends the rest.

-- The details of a record without those a correction writes: its note,
-- the reason and who corrected it (rows apart by the record separator,
-- label and text by the unit separator).
CREATE FUNCTION zor.measured_details(details text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT COALESCE(string_agg(row, E'\x1E' ORDER BY n), '')
  FROM unnest(string_to_array(COALESCE(details, ''), E'\x1E')) WITH ORDINALITY AS d(row, n)
  WHERE row <> ''
    AND split_part(row, E'\x1F', 1) NOT IN ('Примечание', 'Причина исправления', 'Исправление внесено')
$$;

CREATE FUNCTION zor.check_correction() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = zor, pg_temp AS $$
DECLARE
  o zor.records;
BEGIN
  IF NEW.corrects IS NULL THEN
    RETURN NEW;
  END IF;
  -- The original goes first: in an earlier statement, or earlier in the
  -- same one (rows of one statement see those inserted before them).
  SELECT * INTO o FROM zor.records WHERE uid = NEW.corrects;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'исправление % называет запись %, которой нет на сервере', NEW.uid, NEW.corrects
      USING ERRCODE = 'ZR001';
  END IF;
  IF o.corrects IS NOT NULL THEN
    RAISE EXCEPTION 'исправление % называет исправление %, а не исходную запись', NEW.uid, NEW.corrects
      USING ERRCODE = 'ZR001';
  END IF;
  IF NEW.serial IS DISTINCT FROM o.serial OR NEW.model IS DISTINCT FROM o.model
     OR NEW.firmware IS DISTINCT FROM o.firmware OR NEW.address IS DISTINCT FROM o.address
     OR NEW.gas IS DISTINCT FROM o.gas OR NEW.unit IS DISTINCT FROM o.unit
     OR NEW.range_text IS DISTINCT FROM o.range_text
     OR NEW.unix_time IS DISTINCT FROM o.unix_time OR NEW.local_text IS DISTINCT FROM o.local_text
     OR NEW.operation IS DISTINCT FROM o.operation OR NEW.kind IS DISTINCT FROM o.kind
     OR NEW.success IS DISTINCT FROM o.success OR NEW.result IS DISTINCT FROM o.result
     OR NEW.stopped_at IS DISTINCT FROM o.stopped_at OR NEW.readings IS DISTINCT FROM o.readings
     OR NEW.finished IS DISTINCT FROM o.finished OR NEW.confirmed IS DISTINCT FROM o.confirmed
     OR zor.measured_details(NEW.details) IS DISTINCT FROM zor.measured_details(o.details) THEN
    RAISE EXCEPTION 'исправление % меняет то, что измерено или сделано в записи %', NEW.uid, NEW.corrects
      USING ERRCODE = 'ZR001',
            HINT = 'исправление может менять только техника, объект и примечание';
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION zor.check_correction() FROM PUBLIC;

-- A correction repeats its original's outcome and time: it is no check of
-- its own, and the newest success per detector is the originals'.
CREATE OR REPLACE FUNCTION zor.summarize() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = zor, pg_temp AS $$
BEGIN
  INSERT INTO zor.detectors AS d (serial, model, site, newest)
    VALUES (NEW.serial, NEW.model, NEW.site, NEW.unix_time)
    ON CONFLICT (serial) DO UPDATE SET
      model = CASE WHEN EXCLUDED.newest >= d.newest THEN EXCLUDED.model ELSE d.model END,
      site = CASE WHEN EXCLUDED.newest >= d.newest AND COALESCE(EXCLUDED.site, '') <> '' THEN EXCLUDED.site ELSE d.site END,
      newest = GREATEST(d.newest, EXCLUDED.newest);
  IF NEW.success AND NEW.finished AND NEW.corrects IS NULL THEN
    INSERT INTO zor.last_success AS l (serial, kind, unix_time)
      VALUES (NEW.serial, NEW.kind, NEW.unix_time)
      ON CONFLICT (serial, kind) DO UPDATE SET unix_time = GREATEST(l.unix_time, EXCLUDED.unix_time);
  END IF;
  RETURN NULL;
END
$$;
-- Named to run after records_stamp (triggers of one event run by name).
CREATE TRIGGER records_validate BEFORE INSERT ON zor.records FOR EACH ROW EXECUTE FUNCTION zor.check_correction();
