-- The demo database that scripts/demo-server loads on its first start: a small shop with
-- customers, orders and an order log, and routines that show what the debugger steps through
-- (a cursor loop with a NOT FOUND handler calling a procedure with OUT values, a SIGNAL, a long
-- loop, a CASE in a function, an AFTER INSERT trigger). Every routine's DEFINER is the demo
-- account, so the account that debugs them also sees their bodies. The account starts locked;
-- each start of the demo server gives it a new random password and unlocks it.
SET NAMES utf8mb4;

CREATE DATABASE quelmo_demo CHARACTER SET utf8mb4;
CREATE USER 'quelmo_demo'@'127.0.0.1' ACCOUNT LOCK;
GRANT ALL PRIVILEGES ON quelmo_demo.* TO 'quelmo_demo'@'127.0.0.1';

USE quelmo_demo;

CREATE TABLE customers (
  id INT PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  country CHAR(2) NOT NULL,
  credit_limit DECIMAL(10,2) NOT NULL
);

INSERT INTO customers VALUES
  (1, 'Ada Lovelace', 'GB', 8000.00),
  (2, 'Jürgen Müller', 'DE', 2500.00),
  (3, 'Zoë Ångström', 'SE', 600.00),
  (4, 'Grace Hopper', 'US', 12000.00),
  (5, 'José Núñez', 'ES', 0.00);

CREATE TABLE orders (
  id INT AUTO_INCREMENT PRIMARY KEY,
  customer_id INT NOT NULL,
  amount DECIMAL(10,2) NOT NULL,
  ordered_on DATE NOT NULL,
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
);

INSERT INTO orders (customer_id, amount, ordered_on) VALUES
  (1, 1200.00, '2026-01-05'),
  (1, 350.50, '2026-02-11'),
  (2, 99.90, '2026-02-14'),
  (4, 4300.00, '2026-03-01'),
  (4, 780.25, '2026-03-20'),
  (4, 15.00, '2026-04-02'),
  (3, 420.00, '2026-04-18');

CREATE TABLE order_log (
  id INT AUTO_INCREMENT PRIMARY KEY,
  order_id INT NOT NULL,
  note VARCHAR(200) NOT NULL
);

DELIMITER $$

-- How many orders a customer placed and what they add up to.
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' PROCEDURE customer_totals(
  IN p_customer INT, OUT p_count INT, OUT p_total DECIMAL(12,2))
  READS SQL DATA
BEGIN
  SELECT COUNT(*), COALESCE(SUM(amount), 0) INTO p_count, p_total
    FROM orders WHERE customer_id = p_customer;
END$$

-- A rating from a credit limit, by a CASE statement.
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' FUNCTION credit_rating(p_limit DECIMAL(10,2))
  RETURNS VARCHAR(10)
  DETERMINISTIC
BEGIN
  DECLARE v_rating VARCHAR(10);
  CASE
    WHEN p_limit >= 5000 THEN SET v_rating = 'high';
    WHEN p_limit >= 1000 THEN SET v_rating = 'medium';
    WHEN p_limit > 0 THEN SET v_rating = 'low';
    ELSE SET v_rating = 'none';
  END CASE;
  RETURN v_rating;
END$$

-- Walks the customers with a cursor until NOT FOUND, asks customer_totals for each, and lists
-- those whose orders reach p_min_total.
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' PROCEDURE report_customers(
  IN p_min_total DECIMAL(12,2), OUT p_listed INT)
  READS SQL DATA
BEGIN
  DECLARE v_done INT DEFAULT 0;
  DECLARE v_id INT;
  DECLARE v_name VARCHAR(60);
  DECLARE v_limit DECIMAL(10,2);
  DECLARE v_count INT;
  DECLARE v_total DECIMAL(12,2);
  DECLARE customer_cursor CURSOR FOR SELECT id, name, credit_limit FROM customers ORDER BY id;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = 1;

  SET p_listed = 0;
  OPEN customer_cursor;
  read_loop: LOOP
    FETCH customer_cursor INTO v_id, v_name, v_limit;
    IF v_done = 1 THEN
      LEAVE read_loop;
    END IF;
    CALL customer_totals(v_id, v_count, v_total);
    IF v_total >= p_min_total THEN
      SET p_listed = p_listed + 1;
      SELECT v_name AS customer, v_count AS orders, v_total AS total,
             credit_rating(v_limit) AS rating;
    END IF;
  END LOOP;
  CLOSE customer_cursor;
END$$

-- Places an order when the amount is positive and within the customer's credit; otherwise
-- raises an error of its own with SIGNAL.
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' PROCEDURE place_order(
  IN p_customer INT, IN p_amount DECIMAL(10,2), OUT p_order_id INT)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_limit DECIMAL(10,2);
  DECLARE v_count INT;
  DECLARE v_total DECIMAL(12,2);

  IF p_amount <= 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The amount of an order must be positive.';
  END IF;
  SELECT credit_limit INTO v_limit FROM customers WHERE id = p_customer;
  IF v_limit IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'No such customer.', MYSQL_ERRNO = 1644;
  END IF;
  CALL customer_totals(p_customer, v_count, v_total);
  IF v_total + p_amount > v_limit THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The order exceeds the credit limit.';
  END IF;
  INSERT INTO orders (customer_id, amount, ordered_on) VALUES (p_customer, p_amount, CURDATE());
  SET p_order_id = LAST_INSERT_ID();
END$$

-- A long loop: adds 1 to p_limit one step at a time (good for Pause and Run To Cursor).
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' PROCEDURE count_slowly(
  IN p_limit INT, OUT p_sum BIGINT)
  NO SQL
BEGIN
  DECLARE v_i INT DEFAULT 0;
  SET p_sum = 0;
  WHILE v_i < p_limit DO
    SET v_i = v_i + 1;
    SET p_sum = p_sum + v_i;
  END WHILE;
END$$

-- Every new order leaves a line in the order log.
CREATE DEFINER = 'quelmo_demo'@'127.0.0.1' TRIGGER orders_after_insert
  AFTER INSERT ON orders
  FOR EACH ROW
BEGIN
  INSERT INTO order_log (order_id, note)
    VALUES (NEW.id, CONCAT('Order of ', NEW.amount, ' for customer ', NEW.customer_id));
END$$

DELIMITER ;
